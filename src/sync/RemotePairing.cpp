/*
 * Pairs a server by trying the key first and using the password only if that fails. The key pair
 * must exist before the first check, which connects with it, and a server that passes is left as
 * it is, with no password needed.
 */
#include "RemotePairing.h"

#include "engine/SyncEngine.h"
#include "platform/Cancelled.h"

namespace vellora {

namespace {

using SetupError = RemoteLocationSetupService::SetupError;

void requireNoStop(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw Cancelled();
}

/// The server's rsync checked through the key.
void checkServer(const SyncConfiguration& candidate, const RunServices& services, const std::stop_token& stop)
{
    SyncEngine(candidate, services.rsyncExecutable, services.rsyncVersionRecord, stop).validateRemoteRsync();
}

} // namespace

void pairRemoteLocation(const SyncConfiguration& candidate, const std::string& password,
    const RemoteLocationSetupService& setup, const RunServices& services, std::stop_token stop)
{
    services.configurationValidator.validate(candidate);
    setup.ensureKeyPair(candidate.sshKeyPath);
    requireNoStop(stop);
    try {
        checkServer(candidate, services, stop);
        return;
    } catch (const Cancelled&) {
        // Needs its own handler ahead of the catch-all, which would take a stop for a refused key
        // and go on to install it.
        throw;
    } catch (...) { // the server does not take the key yet; this error is dropped
    }
    if (password.empty())
        throw SetupError(SetupError::Case::passwordRequired);
    setup.installPublicKey(candidate.destination, password, candidate.sshKeyPath, stop);
    requireNoStop(stop);
    // Outside the try block, so this time a failed check reaches the caller.
    checkServer(candidate, services, stop);
}

} // namespace vellora
