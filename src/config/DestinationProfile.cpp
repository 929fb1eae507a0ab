#include "DestinationProfile.h"

#include "SSHInvocation.h"
#include "SyncConfigurationValidator.h"

namespace vellora {

std::string DestinationProfile::locationDescription() const
{
    if (kind == DestinationKind::local)
        return path;
    // Both parts are validated first, so display yields an empty string where rsyncTarget() would
    // throw.
    if (user && host && SSHInvocation::isValidUsername(*user) && SSHInvocation::isValidHostname(*host))
        return *user + "@" + *host + ":" + path;
    return {};
}

std::string DestinationProfile::rsyncTarget() const
{
    if (kind == DestinationKind::local)
        return path;
    // Never the bare path: a server's folder taken for one of this computer's would be mirrored.
    SyncConfigurationValidator::validateRemoteAccount(*this);
    return SSHInvocation::remoteTarget(*user, *host, path);
}

const DestinationProfile& DestinationProfile::defaultDestination()
{
    // Built once, on the first call. The fixed id lets a stored and reloaded placeholder still
    // compare equal to this one, which is how the commands recognize that no destination is
    // chosen.
    static const DestinationProfile placeholder{
        .id = *Uuid::fromString("00000000-0000-0000-0000-000000000001"),
        .name = "Choose Destination",
        .kind = DestinationKind::local,
        .user = std::nullopt,
        .host = std::nullopt,
        .port = std::nullopt,
        .path = "",
    };
    return placeholder;
}

} // namespace vellora
