#include "RunLocks.h"

#include "platform/drives/FolderIdentity.h"
#include "platform/text/NameHash.h"

namespace vellora {

namespace {

std::string lockName(const char* kind, const std::string& key)
{
    return std::string(kind) + "-" + nameHash(key) + ".lock";
}

std::string folderKey(const std::string& path)
{
    return realPath(path).value_or(path);
}

std::string destinationKey(const SyncConfiguration& configuration)
{
    const DestinationProfile& destination = configuration.destination;
    if (destination.kind == DestinationKind::local)
        return folderKey(destination.path);
    return destination.user.value_or("") + "@" + destination.host.value_or("") + ":"
        + std::to_string(destination.effectivePort()) + ":" + destination.path;
}

/// Takes the lock of `file` into `lock`; false only when another process holds it. Settings
/// that cannot be written cannot hold a lock either: the run then goes on unguarded rather
/// than not at all.
bool claimOne(const std::filesystem::path& file, std::optional<FileLock>& lock)
{
    try {
        lock = FileLock::tryAcquire(file);
        return lock.has_value();
    } catch (const std::system_error&) {
        return true;
    }
}

/// As claimOne, for the folder itself; a folder that is not there is the validator's to refuse.
bool claimFolder(const std::string& folder, std::optional<FileLock>& lock)
{
    try {
        lock = FileLock::tryAcquireFolder(folder);
        return lock.has_value();
    } catch (const std::system_error&) {
        return true;
    }
}

} // namespace

std::variant<RunLocks, RunLocks::Held> RunLocks::claim(
    const std::filesystem::path& settingsFolder, const SyncConfiguration& configuration, Claim claim)
{
    const auto folder = settingsFolder / "locks";
    RunLocks locks;
    if (claim != Claim::source
        && !claimOne(folder / lockName("destination", destinationKey(configuration)), locks.m_destination))
        return Held::destination;
    if (claim != Claim::source && configuration.destination.kind == DestinationKind::local
        && !claimFolder(configuration.destination.path, locks.m_destinationFolder))
        return Held::destination;
    if (claim != Claim::destination
        && !claimOne(folder / lockName("source", folderKey(configuration.sourcePath)), locks.m_source))
        return Held::source;
    return locks;
}

const char* RunLocks::refusal(Held held)
{
    return held == Held::source ? "The library index of this source is being written by another run."
                                : "Another check or synchronization of this destination is running.";
}

} // namespace vellora
