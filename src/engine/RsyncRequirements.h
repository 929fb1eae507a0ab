#pragma once

#include "RsyncVersion.h"
#include "RsyncVersionInfo.h"

#include <string>

namespace vellora::RsyncRequirements {

/// The rsync next to the application runs every transfer.
inline constexpr RsyncVersion minimumLocalVersion{3, 2, 6};
/// The server's rsync, started over ssh.
inline constexpr RsyncVersion minimumRemoteVersion{3, 1, 0};

/// Throws SyncEngineError: RsyncTooOld when the version is below the minimum, otherwise
/// RsyncMissingIconv when iconv is missing. `location` is "local" or "remote".
void validateRequirements(
    const RsyncVersionInfo& info, const std::string& location, const RsyncVersion& minimumVersion);

} // namespace vellora::RsyncRequirements
