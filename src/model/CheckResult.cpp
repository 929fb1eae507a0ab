/*
 * Decides whether a check's result still fits the current settings, by comparing the source, the
 * SSH key and what identifies and locates the destination.
 */
#include "CheckResult.h"

namespace vellora {

bool CheckResult::describes(const SyncConfiguration& current) const
{
    const DestinationProfile& checked = configuration.destination;
    const DestinationProfile& now = current.destination;
    // Ports are compared as effectivePort() gives them, not as stored.
    return configuration.sourcePath == current.sourcePath && configuration.sshKeyPath == current.sshKeyPath
        && checked.id == now.id && checked.kind == now.kind && checked.user == now.user && checked.host == now.host
        && checked.effectivePort() == now.effectivePort() && checked.path == now.path;
}

} // namespace vellora
