#pragma once

#include "MountTable.h"

#include <optional>
#include <string>

namespace vellora {

/// What a file system can hold of a Linux file beyond its name, bytes and time.
enum class FileSystemFamily {
    /// Times to the nanosecond, owners, groups, permissions, links and special files.
    keepsLinuxAttributes,
    /// FAT12/16/32: times to 2 seconds, nothing else.
    fat,
    /// Times to 10 milliseconds (2 seconds through some drivers), nothing else.
    exfat,
    /// Times and symbolic links; owners and permissions only with a user mapping.
    ntfs,
};

/// The file system a folder lives on, by the name its driver or its superblock gives it.
struct FileSystemType {
    /// "ext4", "vfat", "exfat", "ntfs", "tmpfs"…, or "fuseblk" when a FUSE driver's device
    /// could not be read.
    std::string name;
    /// "FAT32", "FAT16"…, where the superblock tells one.
    std::optional<std::string> version;

    /// For a name as the mount table, libblkid or "stat -f -c %T" give it.
    static FileSystemType named(std::string name, std::optional<std::string> version = std::nullopt);
    /// The file system of a mount: a FUSE block mount (exfat-fuse, ntfs-3g) by its device's superblock.
    static FileSystemType ofMount(const MountEntry& mount);
    /// The file system holding the existing folder `folder`; none when it cannot be told.
    static std::optional<FileSystemType> ofFolder(const std::string& folder);

    FileSystemFamily family() const;
    bool keepsLinuxAttributes() const { return family() == FileSystemFamily::keepsLinuxAttributes; }
    /// "FAT32", "exFAT", "NTFS", "ext4"…, as a user knows it.
    std::string displayName() const;

    friend bool operator==(const FileSystemType&, const FileSystemType&) = default;
};

} // namespace vellora
