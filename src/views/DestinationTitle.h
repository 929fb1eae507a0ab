#pragma once

#include "config/DestinationProfile.h"

#include <string>

namespace vellora {

/// The name the window gives a destination: "Choose Destination" for the placeholder, a remote
/// location's name, an external drive's volume name ("/Volumes/<name>", "/media/<user>/<name>",
/// "/run/media/<user>/<name>"), or "Local Folder".
std::string destinationTitle(const DestinationProfile& profile);

} // namespace vellora
