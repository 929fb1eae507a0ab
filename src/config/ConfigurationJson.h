#pragma once

#include "DestinationProfile.h"
#include "SyncConfiguration.h"

#include <optional>
#include <string>
#include <vector>

namespace vellora::ConfigurationJson {

// The stored JSON forms. Encoders return none when a value cannot be written (a string that
// is not UTF-8); decoders return none for anything but the exact form.

std::optional<std::string> encode(const SyncConfiguration& configuration);
std::optional<std::string> encode(const std::vector<DestinationProfile>& profiles);

std::optional<SyncConfiguration> decodeConfiguration(const std::string& blob);
std::optional<std::vector<DestinationProfile>> decodeProfiles(const std::string& blob);

/// True when the blob is a JSON object holding the key "rsyncPath" that earlier versions wrote.
bool carriesLegacyRsyncPath(const std::string& blob);

} // namespace vellora::ConfigurationJson
