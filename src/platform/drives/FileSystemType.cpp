/*
 * Names the file system of a folder or mount and sorts it into a family by what it can store. The
 * mount table's type name is enough except for FUSE drives and FAT, whose device is probed too.
 * The family is worked out from the name on each call, and the display name follows from it.
 */
#include "FileSystemType.h"

#include "BlockDevice.h"
#include "FolderIdentity.h"

namespace vellora {

FileSystemType FileSystemType::named(std::string name, std::optional<std::string> version)
{
    return FileSystemType{.name = std::move(name), .version = std::move(version)};
}

FileSystemType FileSystemType::ofMount(const MountEntry& mount)
{
    if (mount.isFuseBlockDevice()) {
        if (const auto probe = BlockDevice::probe(mount.source))
            return named(probe->type, probe->version);
    } else if (mount.fileSystemType == "vfat" || mount.fileSystemType == "msdos") {
        // The mount's own type name is kept and the probe adds only the version, provided it also
        // finds FAT on the device.
        if (const auto probe = BlockDevice::probe(mount.source); probe && probe->type == "vfat")
            return named(mount.fileSystemType, probe->version);
    }
    return named(mount.fileSystemType);
}

std::optional<FileSystemType> FileSystemType::ofFolder(const std::string& folder)
{
    const auto mount = mountHolding(folder);
    if (!mount)
        return std::nullopt;
    return ofMount(*mount);
}

FileSystemFamily FileSystemType::family() const
{
    // "msdos" is how "stat -f" names every FAT file system.
    if (name == "vfat" || name == "msdos" || name == "fat" || name == "umsdos")
        return FileSystemFamily::fat;
    if (name == "exfat")
        return FileSystemFamily::exfat;
    if (name == "ntfs" || name == "ntfs3" || name == "ntfs-3g")
        return FileSystemFamily::ntfs;
    // The default for names not listed above: "ext4", "tmpfs" and a "fuseblk" whose device gave no
    // answer all land here.
    return FileSystemFamily::keepsLinuxAttributes;
}

std::string FileSystemType::displayName() const
{
    switch (family()) {
    case FileSystemFamily::fat:
        return version && version->starts_with("FAT") ? *version : "FAT";
    case FileSystemFamily::exfat:
        return "exFAT";
    case FileSystemFamily::ntfs:
        return "NTFS";
    case FileSystemFamily::keepsLinuxAttributes:
        break;
    }
    return name;
}

} // namespace vellora
