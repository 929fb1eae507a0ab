#include "VolumeIdentity.h"

#include "BlockDevice.h"
#include "FolderIdentity.h"

#include <filesystem>

namespace vellora {

namespace {

/// The places where a drive's file system is expected to be mounted, given a folder path:
/// /media/<user>/<drive> (or /media/<drive>), /run/media/<user>/<drive>, /mnt/<drive>, and the
/// mount points that /etc/fstab lists.
std::vector<std::string> expectedMountPoints(const std::string& folder)
{
    std::vector<std::string> points = MountTable::fstabMountPoints();
    std::vector<std::string> components;
    for (const auto& component : std::filesystem::path(folder))
        if (!component.empty() && component != "/")
            components.push_back(component.string());
    const auto prefix = [&](std::size_t count) {
        std::string path;
        for (std::size_t index = 0; index < count && index < components.size(); ++index)
            path += "/" + components[index];
        return path;
    };
    if (!components.empty() && components[0] == "media") {
        points.push_back(prefix(2));
        points.push_back(prefix(3));
    }
    if (components.size() >= 2 && components[0] == "run" && components[1] == "media")
        points.push_back(prefix(4));
    if (!components.empty() && components[0] == "mnt")
        points.push_back(prefix(2));
    return points;
}

bool isEmptyFolder(const std::string& folder)
{
    std::error_code error;
    return std::filesystem::is_empty(folder, error) && !error;
}

} // namespace

std::optional<VolumeIdentity> VolumeIdentity::ofFolder(const std::string& folder)
{
    const auto mount = mountHolding(folder);
    if (!mount)
        return std::nullopt;
    return ofMount(*mount);
}

VolumeIdentity VolumeIdentity::ofMount(const MountEntry& mount)
{
    VolumeIdentity identity{
        .mountPoint = mount.mountPoint,
        .fileSystemType = mount.fileSystemType,
        .source = mount.source,
        .uuid = std::nullopt,
        .label = std::nullopt,
    };
    // Without udev's names a device name alone would take any drive given it for this one.
    if (const auto probe = BlockDevice::probe(mount.source)) {
        identity.uuid = probe->uuid;
        identity.label = probe->label;
    }
    if (!identity.uuid)
        identity.uuid = MountTable::uuidOf(mount);
    return identity;
}

bool VolumeIdentity::isSameVolume(const VolumeIdentity& recorded) const
{
    if (mountPoint != recorded.mountPoint || fileSystemType != recorded.fileSystemType)
        return false;
    if (recorded.uuid)
        return uuid == recorded.uuid;
    return source == recorded.source;
}

std::optional<VolumeIdentity> VolumeIdentity::mountedElsewhere() const
{
    if (!uuid)
        return std::nullopt;
    for (const MountEntry& mount : MountTable::read()) {
        // A whole file system from a device, not a bind mount of a folder of it.
        if (mount.mountPoint == mountPoint || mount.root != "/" || !mount.source.starts_with("/dev/"))
            continue;
        VolumeIdentity found = ofMount(mount);
        if (found.uuid == uuid)
            return found;
    }
    return std::nullopt;
}

std::string VolumeIdentity::driveName() const
{
    if (label)
        return *label;
    const std::string name = std::filesystem::path(mountPoint).filename().string();
    return name.empty() ? mountPoint : name;
}

bool isUnidentifiedFuseDrive(const MountEntry& mount)
{
    if (!mount.isFuseBlockDevice())
        return false;
    const auto probe = BlockDevice::probe(mount.source);
    return !probe || !(probe->uuid || MountTable::uuidOf(mount));
}

bool looksLikeLeftBehindMountPoint(const std::string& folder)
{
    const auto resolved = realPath(folder);
    if (!resolved || !isEmptyFolder(*resolved))
        return false;
    const auto mount = MountTable::holding(MountTable::read(), *resolved);
    if (!mount)
        return false;
    for (const std::string& expected : expectedMountPoints(*resolved)) {
        // The expected place holds the folder, but the file system holding it is mounted above.
        if (!expected.empty() && isPathAtOrBelow(*resolved, expected) && expected.size() > mount->mountPoint.size()
            && isPathAtOrBelow(expected, mount->mountPoint))
            return true;
    }
    return false;
}

} // namespace vellora
