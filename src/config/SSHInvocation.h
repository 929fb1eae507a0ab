#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::SSHInvocation {

/// The application's rules for talking to a server over SSH. Every connection runs in batch
/// mode with the application's own key.

inline constexpr const char* executablePath = "/usr/bin/ssh";

/// Fail instead of prompting, give up on an unreachable server after 5 seconds and one try,
/// and never create or reuse a shared master connection.
inline constexpr std::array<const char*, 12> commonOptions{
    "-o",
    "BatchMode=yes",
    "-o",
    "ConnectTimeout=5",
    "-o",
    "ConnectionAttempts=1",
    "-o",
    "ControlMaster=no",
    "-o",
    "ControlPersist=no",
    "-o",
    "ControlPath=none",
};

/// A value that the rules refuse. Carries no message: callers translate each case.
class ValidationError : public std::exception {
public:
    enum class Case { invalidUsername, invalidHostname, invalidKeyPath };

    explicit ValidationError(Case errorCase)
        : m_case(errorCase)
    {
    }

    Case errorCase() const { return m_case; }
    const char* what() const noexcept override;

    friend bool operator==(const ValidationError& a, const ValidationError& b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

/// Letters, digits, "_" and "-" (ASCII only), not empty, not starting with "-".
bool isValidUsername(std::string_view name);

/// A DNS name (".local" included) or an IPv4 address; never starts with "-".
bool isValidHostname(std::string_view name);

/// Throws ValidationError (invalidUsername first, then invalidHostname).
void validate(std::string_view username, std::string_view hostname);

/// "user@host:path", unquoted. Throws as validate.
std::string remoteTarget(std::string_view username, std::string_view hostname, std::string_view path);

/// Single-quoted for rsync's own splitting of its -e string; a single quote inside is doubled.
std::string quoteForRsync(std::string_view text);

/// Single-quoted for the POSIX shell that runs a command on the server; a single quote inside
/// becomes '\'' so no character of the text reaches the shell unquoted.
std::string quoteForRemoteShell(std::string_view text);

/// How long a shared connection's master stays without a run through it. It then ends on its
/// own, so one left behind by a program killed with its watchdog ends soon after its last run.
inline constexpr int sharedConnectionIdleSeconds = 30;

/// commonOptions, or with a shared connection's socket at `sharedControlPath` the same options
/// sending the run through that connection: as its master when `isMaster` (which goes to the
/// background once logged in, and ends after sharedConnectionIdleSeconds without a run),
/// otherwise as a client, which never becomes a master itself and connects on its own when no
/// master listens there.
std::vector<std::string> connectionOptions(
    const std::optional<std::string>& sharedControlPath = std::nullopt, bool isMaster = false);

/// The command string for rsync's -e option. Throws ValidationError(invalidKeyPath) for an
/// empty key path or one with a control character. The port's range is not checked here.
std::string rsyncShellCommand(
    std::string_view keyPath, std::int64_t port, const std::optional<std::string>& sharedControlPath = std::nullopt);

} // namespace vellora::SSHInvocation
