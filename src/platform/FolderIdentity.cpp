/*
 * Decides whether folders coincide or contain each other even when they are reached through
 * different mounts. Each path is resolved, matched to the mount that holds it and rewritten as a
 * device number plus a path inside that file system. Comparisons then work on these pairs instead
 * of on the paths the user sees.
 */
#include "FolderIdentity.h"

#include "MountTable.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace vellora {

std::optional<std::string> realPath(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

namespace {

std::optional<FolderIdentity> identityIn(const std::vector<MountEntry>& mounts, const std::string& folder)
{
    const auto resolved = realPath(folder);
    struct stat status { };
    if (!resolved || ::stat(resolved->c_str(), &status) != 0)
        return std::nullopt;
    const auto mount = MountTable::holding(mounts, *resolved);
    if (!mount)
        return FolderIdentity{status.st_dev, *resolved};
    // "/srv/music" below the mount point "/mnt" of a bind mount of "/data" is "/data/srv/music".
    const std::string below = mount->mountPoint == "/" ? *resolved : resolved->substr(mount->mountPoint.size());
    std::string path = mount->root == "/" ? below : mount->root + below;
    // A folder that is itself the mount point of a whole file system leaves nothing after the cut,
    // so "/mnt" mounted from "/" becomes "/".
    if (path.empty())
        path = "/";
    return FolderIdentity{status.st_dev, path};
}

} // namespace

std::optional<FolderIdentity> FolderIdentity::of(const std::string& folder)
{
    return identityIn(MountTable::read(), folder);
}

bool FolderIdentity::isAtOrBelow(const FolderIdentity& other) const
{
    if (device != other.device)
        return false;
    const std::string& folder = other.pathInFileSystem;
    if (folder == "/")
        return true;
    // The character after the prefix must be a slash, or "/data/music2" would count as below
    // "/data/music".
    return pathInFileSystem.starts_with(folder)
        && (pathInFileSystem.size() == folder.size() || pathInFileSystem[folder.size()] == '/');
}

bool FolderIdentity::isReachableBelow(const std::string& outer) const
{
    const auto mounts = MountTable::read();
    const auto outerIdentity = identityIn(mounts, outer);
    const auto resolvedOuter = realPath(outer);
    if (!outerIdentity || !resolvedOuter)
        return false;
    if (isAtOrBelow(*outerIdentity))
        return true;
    const std::string prefix = *resolvedOuter == "/" ? "/" : *resolvedOuter + "/";
    for (const MountEntry& mount : mounts) {
        if (!mount.mountPoint.starts_with(prefix))
            continue;
        // A mount below `outer` can expose the folder from elsewhere. For "/data/music", a mount
        // showing "/data" contains it and one showing "/data/music/live" contains part of it, so
        // both directions are tested.
        const auto shown = identityIn(mounts, mount.mountPoint);
        if (shown && (isAtOrBelow(*shown) || shown->isAtOrBelow(*this)))
            return true;
    }
    return false;
}

} // namespace vellora
