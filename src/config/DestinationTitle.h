#pragma once

#include "config/DestinationProfile.h"

#include <string>

namespace vellora {

/// The name the window gives a destination: "Choose Destination" for the placeholder, a remote
/// location's name, an external drive's volume name ("/Volumes/<name>", "/media/<user>/<name>",
/// "/run/media/<user>/<name>"), or "Local Folder".
std::string destinationTitle(const DestinationProfile& profile);

/// What holds a destination's free space, as a message names it: the remote location, the
/// drive, or else the folder itself.
std::string spaceOwnerName(const DestinationProfile& profile);

} // namespace vellora
