#pragma once

#include "DestinationProfile.h"

#include <exception>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// The programs the pairing runs; tests put stand-ins in their place.
struct PairingPrograms {
    std::string sshKeygen = "/usr/bin/ssh-keygen";
    std::string expect = "/usr/bin/expect";
};

/// Prepares a server once so every later connection can log in with the application's own key:
/// makes sure the key pair exists and installs its public key with the account's password. The
/// password reaches the pairing script through the child's environment only, for that one run;
/// it is never written anywhere. Operations block; callable from any thread.
class RemoteLocationSetupService {
public:
    class SetupError : public std::exception {
    public:
        enum class Case { commandFailed, passwordRequired, keyPairIsIncomplete, pairingTimedOut, pairingStopped };

        explicit SetupError(Case errorCase, std::string details = {});

        Case errorCase() const { return m_case; }
        /// What commandFailed carries; empty for every other case.
        const std::string& details() const { return m_details; }
        const std::string& message() const { return m_message; }
        const char* what() const noexcept override { return m_message.c_str(); }

        friend bool operator==(const SetupError& a, const SetupError& b)
        {
            return a.m_case == b.m_case && a.m_details == b.m_details;
        }

    private:
        Case m_case;
        std::string m_details;
        std::string m_message;
    };

    /// Fed to expect on its standard input: runs ssh-copy-id, answers a host-key question with
    /// yes and a password prompt with the password, and ends with 124 when 30 seconds pass
    /// without either, otherwise with ssh-copy-id's status.
    static const std::string_view pairingScript;

    explicit RemoteLocationSetupService(PairingPrograms programs = {});

    /// Makes sure the private key at `keyPath` and the public key beside it (".pub") exist.
    /// Throws SetupError (keyPairIsIncomplete, commandFailed) or std::system_error.
    void ensureKeyPair(const std::string& keyPath) const;

    /// Installs the public key in the server account's authorized keys. An empty password
    /// fails with passwordRequired before anything runs. A stop ends expect and what it started
    /// at once, with Cancelled. Throws SetupError or std::system_error.
    void installPublicKey(const DestinationProfile& destination, const std::string& password,
        const std::string& keyPath, const std::stop_token& stop = {}) const;

    /// Runs a program and returns its output; a non-zero status throws commandFailed with the
    /// trimmed output.
    std::string runCommand(const std::string& executablePath, const std::vector<std::string>& arguments) const;

private:
    PairingPrograms m_programs;
};

} // namespace vellora
