#pragma once

#include "config/DestinationProfile.h"

#include <optional>
#include <string>

namespace vellora::testing {

/// A remote destination named "NAS" on port 22 with a fresh identity.
inline DestinationProfile remoteProfile(std::optional<std::string> user = "alice",
    std::optional<std::string> host = "nas.local", std::string path = "/srv/music/")
{
    return DestinationProfile{.id = Uuid::generate(),
        .name = "NAS",
        .kind = DestinationKind::remote,
        .user = std::move(user),
        .host = std::move(host),
        .port = std::nullopt,
        .path = std::move(path)};
}

} // namespace vellora::testing
