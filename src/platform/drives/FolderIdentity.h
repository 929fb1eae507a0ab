#pragma once

#include "MountTable.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vellora {

/// The real path of an existing folder, resolved the way the kernel resolves it: each symbolic
/// link before the ".." that follows it. None when the folder cannot be reached.
std::optional<std::string> realPath(const std::string& path);

/// The mount that holds the existing folder `folder` now; none when it cannot be reached.
std::optional<MountEntry> mountHolding(const std::string& folder);

/// A folder as its file system knows it, whatever path led to it: bind mounts, a share mounted
/// twice and links all give the same identity for one folder.
struct FolderIdentity {
    dev_t device = 0;
    /// The folder's path from the root of its file system.
    std::string pathInFileSystem;

    /// None when the folder does not exist. `mounts` is the mount table, read once by a caller
    /// that asks about several folders.
    static std::optional<FolderIdentity> of(const std::string& folder, const std::vector<MountEntry>& mounts);

    /// Whether this folder is `other` or lies below it.
    bool isAtOrBelow(const FolderIdentity& other) const;

    /// Whether this folder, or a part of it, can be reached at or below the existing folder
    /// `outer`: as a subfolder, or through a mount below `outer` (a bind mount, the same share
    /// mounted twice) that shows it, a folder holding it or a folder inside it.
    bool isReachableBelow(const std::string& outer, const std::vector<MountEntry>& mounts) const;
};

} // namespace vellora
