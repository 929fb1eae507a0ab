#pragma once

#include "RunServices.h"
#include "config/RemoteLocationSetupService.h"
#include "config/SyncConfiguration.h"

#include <stop_token>
#include <string>

namespace vellora {

/// Pairs the server of `candidate`'s destination, blocking: the settings validated, the key
/// pair made when it is missing, the server's rsync checked with the key, and when the server does not take the key
/// yet, the public key installed with `password` and the check made again. A stop ends it at
/// once, with every process it started, with Cancelled. Saves nothing. Throws the validation's,
/// the pairing's or the engine's error.
void pairRemoteLocation(const SyncConfiguration& candidate, const std::string& password,
    const RemoteLocationSetupService& setup, const RunServices& services, std::stop_token stop);

} // namespace vellora
