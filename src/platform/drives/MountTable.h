#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// One line of the kernel's mount table.
struct MountEntry {
    /// The folder of the file system (or part of it) that is mounted, as the file system sees it:
    /// "/" for a whole file system, the bound folder for a bind mount.
    std::string root;
    std::string mountPoint;
    std::string fileSystemType;
    /// What was mounted: a device path, a share ("host:/export"), or a word such as "tmpfs".
    std::string source;

    /// A drive whose driver runs as a program (exfat-fuse, ntfs-3g): the table names no file
    /// system, only "fuseblk".
    bool isFuseBlockDevice() const { return fileSystemType == "fuseblk" || fileSystemType.starts_with("fuseblk."); }
};

/// Whether the absolute path `path` is `folder` or lies below it, compared component by
/// component ("/a/bc" is not below "/a/b").
bool isPathAtOrBelow(std::string_view path, std::string_view folder);

/// Where folders live: which mounted file system holds them, and under what path. Read from
/// /proc/self/mountinfo on each call, so every answer describes the table as it is now.
namespace MountTable {

std::vector<MountEntry> read();

/// The mount that holds `resolvedPath` (absolute, without links, "." or ".."): of the mounts
/// whose mount point contains it, the one listed last among the deepest, which hides the others.
std::optional<MountEntry> holding(const std::vector<MountEntry>& mounts, const std::string& resolvedPath);

/// The file system's UUID when the system names its device under /dev/disk/by-uuid.
std::optional<std::string> uuidOf(const MountEntry& mount);

/// Mount points that /etc/fstab names, other than "/".
std::vector<std::string> fstabMountPoints();

} // namespace MountTable

} // namespace vellora
