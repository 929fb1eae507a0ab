#include "RemoteLocationSetupService.h"

#include "SSHInvocation.h"
#include "SyncConfigurationValidator.h"
#include "platform/Cancelled.h"
#include "platform/SystemCall.h"
#include "platform/desktop/UserDirectories.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Folders.h"
#include "platform/processes/ChildProcess.h"
#include "platform/text/Text.h"

#include <csignal>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace vellora {

namespace {

using SetupError = RemoteLocationSetupService::SetupError;

// Must match the "exit 124" in the timeout branch of pairingScript.
constexpr int kScriptTimedOut = 124;

std::string messageFor(SetupError::Case errorCase, const std::string& details)
{
    // Just commandFailed uses the details, which carry the failed program's own output or a
    // validation message; the other cases have fixed texts.
    switch (errorCase) {
    case SetupError::Case::commandFailed:
        return details.empty() ? "The remote location could not be paired." : details;
    case SetupError::Case::passwordRequired:
        return "This remote location does not accept the Vellora Sync key yet. Enter the SSH password once to pair it.";
    case SetupError::Case::keyPairIsIncomplete:
        return "The Vellora Sync SSH key pair is incomplete. Remove the incomplete key files or choose another key "
               "location.";
    case SetupError::Case::pairingTimedOut:
        return "Pairing timed out. Check the hostname, port, and network connection.";
    case SetupError::Case::pairingStopped:
        return "Pairing was stopped.";
    }
    return {};
}

void setMode(const std::string& path, mode_t mode)
{
    if (::chmod(path.c_str(), mode) != 0)
        throw systemError("chmod", path);
}

/// User and host go into an ssh-copy-id argument; anything that ssh could read as an option
/// is refused before a program starts.
void requireUsableAccount(const DestinationProfile& destination)
{
    try {
        SyncConfigurationValidator::validateRemoteAccount(destination);
    } catch (const SyncConfigurationValidator::ValidationError& error) {
        throw SetupError(SetupError::Case::commandFailed, error.message());
    }
}

} // namespace

// The values are read from the environment when the script runs instead of being pasted into its
// text, so a "$" or "[" in a password is not interpreted as Tcl. exp_continue keeps waiting after
// an answer, which allows a host-key question followed by a password prompt. At the end, wait
// yields a list whose element 3 is the exit status of ssh-copy-id, and the script passes it on.
const std::string_view RemoteLocationSetupService::pairingScript = R"script(set timeout 30
log_user 1
spawn /usr/bin/ssh-copy-id -i $env(VELLORA_SYNC_PUBLIC_KEY) -p $env(VELLORA_SYNC_PORT) -o StrictHostKeyChecking=accept-new "$env(VELLORA_SYNC_USER)@$env(VELLORA_SYNC_HOST)"
expect {
    -re "(?i)are you sure.*yes/no" {
        send -- "yes\r"
        exp_continue
    }
    -re "(?i)password:" {
        send -- "$env(VELLORA_SYNC_PASSWORD)\r"
        exp_continue
    }
    timeout {
        exit 124
    }
    eof {
        catch wait result
        exit [lindex $result 3]
    }
})script";

// The message is built from m_details, not from the moved-from parameter; this relies on m_details
// being declared before m_message.
RemoteLocationSetupService::SetupError::SetupError(Case errorCase, std::string details)
    : m_case(errorCase)
    , m_details(std::move(details))
    , m_message(messageFor(errorCase, m_details))
{
}

RemoteLocationSetupService::RemoteLocationSetupService(PairingPrograms programs)
    : m_programs(std::move(programs))
{
}

std::string RemoteLocationSetupService::runCommand(
    const std::string& executablePath, const std::vector<std::string>& arguments) const
{
    auto child = ChildProcess::start(executablePath, arguments);
    // The output is read to its end before the child is reaped, because it is needed in both
    // outcomes: as the result, or trimmed as the error's details.
    std::string output = decodedOutput(child.readOutputToEnd());
    if (child.reap() != 0)
        throw SetupError(SetupError::Case::commandFailed, trimmed(output));
    return output;
}

void RemoteLocationSetupService::ensureKeyPair(const std::string& keyPath) const
{
    const std::string publicKeyPath = keyPath + ".pub";
    // With both files present nothing is done; a lone public key is an error, since a private key
    // cannot be recovered from it; a lone private key gets its public half derived again.
    const bool privateKeyExists = std::filesystem::exists(keyPath);
    if (std::filesystem::exists(publicKeyPath)) {
        if (!privateKeyExists)
            throw SetupError(SetupError::Case::keyPairIsIncomplete);
        return;
    }
    createFoldersWithMode(std::filesystem::path(keyPath).parent_path(), 0700);
    if (privateKeyExists) {
        // ssh-keygen -y prints the public key belonging to a private one. Trimming and adding "\n"
        // leaves exactly one line end in the file.
        const std::string publicKey = runCommand(m_programs.sshKeygen, {"-y", "-f", keyPath});
        writeFileAtomically(publicKeyPath, trimmed(publicKey) + "\n", 0644);
        return;
    }
    // Reached when neither file exists, so ssh-keygen has no existing key to ask about
    // overwriting. It writes the ".pub" file itself.
    runCommand(m_programs.sshKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", "Vellora Sync", "-f", keyPath});
    // ssh refuses a private key that other users can read.
    setMode(keyPath, 0600);
}

void RemoteLocationSetupService::installPublicKey(const DestinationProfile& destination, const std::string& password,
    const std::string& keyPath, const std::stop_token& stop) const
{
    if (password.empty())
        throw SetupError(SetupError::Case::passwordRequired);
    ensureKeyPair(keyPath);
    requireUsableAccount(destination);
    // ssh-copy-id keeps its temporary files in ~/.ssh and gives up when there is none, which
    // is the case for an account that never used ssh and keeps the key elsewhere.
    createFoldersWithMode(homeDirectory() / ".ssh", 0700);

    auto expect = ChildProcess::start(m_programs.expect, {"-f", "-"},
        {.environment = {{"VELLORA_SYNC_PASSWORD", password}, {"VELLORA_SYNC_PUBLIC_KEY", keyPath + ".pub"},
             {"VELLORA_SYNC_USER", *destination.user}, {"VELLORA_SYNC_HOST", *destination.host},
             {"VELLORA_SYNC_PORT", std::to_string(destination.effectivePort())}},
            .standardInput = std::string(pairingScript)});
    // ssh-copy-id runs on expect's terminal, which closes when expect ends, hanging it up too.
    // The stop is withdrawn before expect is reaped, when its identifier could be reused.
    const auto end = [pid = expect.pid()] { ChildProcess::signalGroup(pid, SIGKILL); };
    std::optional<std::stop_callback<decltype(end)>> endOnStop;
    endOnStop.emplace(stop, end);
    const std::string transcript = trimmed(decodedOutput(expect.readOutputToEnd()));
    expect.waitForExit();
    endOnStop.reset();
    const int status = expect.reap();
    if (stop.stop_requested())
        throw Cancelled();
    if (status == kScriptTimedOut)
        throw SetupError(SetupError::Case::pairingTimedOut);
    if (status != 0)
        throw SetupError(SetupError::Case::commandFailed, transcript);
}

} // namespace vellora
