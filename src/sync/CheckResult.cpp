/*
 * Records where a check's folders were mounted, decides whether its findings still fit a
 * configuration, and derives from its preview what a synchronization will do. All of it works on
 * copies or reads, so a CheckResult can be shared unchanged.
 */
#include "CheckResult.h"

#include <algorithm>

namespace vellora {

FolderPlaces FolderPlaces::of(const SyncConfiguration& configuration, const SyncConfigurationValidator& validator)
{
    const DestinationProfile& destination = configuration.destination;
    return FolderPlaces{
        .source = VolumeIdentity::ofFolder(configuration.sourcePath),
        .destination = VolumeIdentity::ofFolder(destination.path),
        .destinationAvailable = validator.isDestinationAvailable(destination),
    };
}

bool CheckResult::describes(const SyncConfiguration& current) const
{
    const DestinationProfile& checked = configuration.destination;
    const DestinationProfile& now = current.destination;
    // Settings not compared here may change without making the check stale.
    return configuration.sourcePath == current.sourcePath && configuration.sshKeyPath == current.sshKeyPath
        && checked.id == now.id && checked.kind == now.kind && checked.user == now.user && checked.host == now.host
        && checked.effectivePort() == now.effectivePort() && checked.path == now.path;
}

SyncPreview CheckResult::carriedOut(bool copiesDamagedSources) const
{
    SyncPreview carried = preview;
    if (copiesDamagedSources)
        return carried;
    // Only modifiedFiles is filtered: with a and b modified and b damaged, a remains. Paths must
    // match exactly, so both lists have to spell names the same way.
    std::erase_if(carried.modifiedFiles, [this](const std::string& path) {
        return std::ranges::any_of(damagedSources, [&path](const DamagedFile& file) { return file.path == path; });
    });
    return carried;
}

} // namespace vellora
