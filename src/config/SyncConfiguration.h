#pragma once

#include "DestinationProfile.h"

#include <string>

namespace vellora {

/// What is synchronized and where to.
struct SyncConfiguration {
    std::string sourcePath;
    DestinationProfile destination;
    std::string sshKeyPath;
    /// The file system the source folder was chosen on; none when not known.
    std::optional<VolumeIdentity> sourceVolume;

    /// No source, the placeholder destination and the key ~/.ssh/vellora_sync; computed once.
    static const SyncConfiguration& defaultConfiguration();

    friend bool operator==(const SyncConfiguration&, const SyncConfiguration&) = default;
};

} // namespace vellora
