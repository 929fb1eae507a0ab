#pragma once

#include "config/DestinationProfile.h"

#include <string>

namespace vellora {

/// The name the window gives a destination: "Choose Destination" for the placeholder, a remote
/// location's name, an external drive's volume name ("/Volumes/<name>", "/media/<user>/<name>",
/// "/run/media/<user>/<name>"), or else the folder's own name.
std::string destinationTitle(const DestinationProfile& profile);

/// The name of the removable drive a path lies on, by where the desktop mounts drives; empty
/// for a path elsewhere.
std::string driveNameIn(const std::string& path);

/// What holds a destination's free space, as a message names it: the remote location, the
/// drive, or else the folder itself.
std::string spaceOwnerName(const DestinationProfile& profile);

} // namespace vellora
