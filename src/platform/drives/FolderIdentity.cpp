/*
 * Reduces a folder to a device number and a path inside that device's file system, so that two
 * routes to one folder compare equal. Paths are resolved first, then matched to the mount that
 * holds them, and the mount point is exchanged for the mount's root. The containment tests build
 * on these identities and need a mount table that is still current.
 */
#include "FolderIdentity.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace vellora {

std::optional<std::string> realPath(const std::string& path)
{
    // Given a null buffer, realpath allocates the result itself, so it must be released with free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

std::optional<MountEntry> mountHolding(const std::string& folder)
{
    const auto resolved = realPath(folder);
    if (!resolved)
        return std::nullopt;
    return MountTable::holding(MountTable::read(), *resolved);
}

std::optional<FolderIdentity> FolderIdentity::of(const std::string& folder, const std::vector<MountEntry>& mounts)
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
    // Happens when the folder is the mount point of a whole file system: "/mnt" less "/mnt" leaves
    // nothing, and the root "/" adds nothing.
    if (path.empty())
        path = "/";
    return FolderIdentity{status.st_dev, path};
}

bool FolderIdentity::isAtOrBelow(const FolderIdentity& other) const
{
    // The same path on two devices names different folders, so paths are compared only when the
    // devices match.
    return device == other.device && isPathAtOrBelow(pathInFileSystem, other.pathInFileSystem);
}

bool FolderIdentity::isReachableBelow(const std::string& outer, const std::vector<MountEntry>& mounts) const
{
    const auto outerIdentity = of(outer, mounts);
    const auto resolvedOuter = realPath(outer);
    if (!outerIdentity || !resolvedOuter)
        return false;
    if (isAtOrBelow(*outerIdentity))
        return true;
    for (const MountEntry& mount : mounts) {
        // `outer` itself has been compared above, and a mount that is not below it cannot show
        // anything there.
        if (mount.mountPoint == *resolvedOuter || !isPathAtOrBelow(mount.mountPoint, *resolvedOuter))
            continue;
        const auto shown = of(mount.mountPoint, mounts);
        // Both directions count for a folder "/data/music": a mount showing "/data" holds all of
        // it, and one showing "/data/music/live" exposes a part.
        if (shown && (isAtOrBelow(*shown) || shown->isAtOrBelow(*this)))
            return true;
    }
    return false;
}

} // namespace vellora
