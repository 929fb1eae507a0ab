/*
 * Builds the default configuration on first use; the function-local static makes that thread-safe,
 * and callers share the one constant object.
 */
#include "SyncConfiguration.h"

#include "platform/desktop/UserDirectories.h"

namespace vellora {

const SyncConfiguration& SyncConfiguration::defaultConfiguration()
{
    static const SyncConfiguration configuration{
        .sourcePath = "",
        .destination = DestinationProfile::defaultDestination(),
        .sshKeyPath = (homeDirectory() / ".ssh/vellora_sync").string(),
    };
    return configuration;
}

} // namespace vellora
