/*
 * Chooses the implementation for a configuration: a remote destination gets the server one, any
 * other kind the local one.
 */
#include "Destination.h"

#include "LocalDestination.h"
#include "ServerDestination.h"

namespace vellora {

std::unique_ptr<Destination> Destination::of(const SyncConfiguration& configuration)
{
    if (configuration.destination.kind == DestinationKind::remote)
        return std::make_unique<ServerDestination>(configuration);
    return std::make_unique<LocalDestination>(configuration);
}

} // namespace vellora
