/*
 * Records which mounted file system holds a folder, so that a later look can tell whether the same
 * one is still there. For a folder without such a record, it judges from the path and the mount
 * table whether a drive is missing. Both ways resolve links first, because mounts are matched by
 * real path.
 */
#include "VolumeIdentity.h"

#include "FolderIdentity.h"
#include "MountTable.h"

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
    // Joins the first `count` components, or all of them if there are fewer: for "/media/disk"
    // both 2 and 3 give "/media/disk". The repeated entry does not change the outcome of the
    // search.
    const auto prefix = [&](std::size_t count) {
        std::string path;
        for (std::size_t index = 0; index < count && index < components.size(); ++index)
            path += "/" + components[index];
        return path;
    };
    if (!components.empty() && components[0] == "media") {
        // The path alone does not tell whether its second component is a user or a drive, so both
        // depths are offered.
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
    // A folder that cannot be read counts as not empty, so it is not taken for one left behind.
    return std::filesystem::is_empty(folder, error) && !error;
}

} // namespace

std::optional<VolumeIdentity> VolumeIdentity::ofFolder(const std::string& folder)
{
    const auto resolved = realPath(folder);
    if (!resolved)
        return std::nullopt;
    const auto mount = MountTable::holding(MountTable::read(), *resolved);
    if (!mount)
        return std::nullopt;
    return VolumeIdentity{
        .mountPoint = mount->mountPoint,
        .fileSystemType = mount->fileSystemType,
        .source = mount->source,
        .uuid = MountTable::uuidOf(*mount),
    };
}

bool VolumeIdentity::isSameVolume(const VolumeIdentity& other) const
{
    if (mountPoint != other.mountPoint || fileSystemType != other.fileSystemType)
        return false;
    // UUIDs decide when both sides have one, since a device name can change when a drive is
    // plugged in again. If either is missing, the source is compared.
    if (uuid && other.uuid)
        return *uuid == *other.uuid;
    return source == other.source;
}

bool looksLikeLeftBehindMountPoint(const std::string& folder)
{
    const auto resolved = realPath(folder);
    if (!resolved || !isEmptyFolder(*resolved))
        return false;
    const auto mount = MountTable::holding(MountTable::read(), *resolved);
    if (!mount)
        return false;
    // Take the empty folder "/media/user/disk". With the drive unplugged, the mount holding it may
    // be "/", which is shorter than the expected "/media/user/disk", so the answer is true. With
    // the drive mounted there, both lengths are equal and that place does not match.
    for (const std::string& expected : expectedMountPoints(*resolved)) {
        // The expected place holds the folder, but the file system holding it is mounted above.
        if (!expected.empty() && isPathAtOrBelow(*resolved, expected) && expected.size() > mount->mountPoint.size()
            && isPathAtOrBelow(expected, mount->mountPoint))
            return true;
    }
    return false;
}

} // namespace vellora
