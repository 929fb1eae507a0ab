/*
 * Checks the account and key path for an SSH connection and builds the strings and options that
 * ssh and rsync receive. remoteTarget runs validate before joining its parts, while
 * rsyncShellCommand checks the key path and then adds what connectionOptions returns. Two quoting
 * functions exist because rsync and a POSIX shell escape a single quote differently. The functions
 * share no mutable state, and refused values surface as ValidationError.
 */
#include "SSHInvocation.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace vellora::SSHInvocation {

namespace {

// Written out instead of using std::isalnum, whose answer depends on the locale and which is
// undefined for negative char values.
bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "a..b" gives "a", "" and "b", and an empty text gives one empty piece. Keeping the empty pieces
// lets isValidHostname refuse doubled, leading and trailing dots.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

/// The text between single quotes, each single quote inside written as `quoteInside`.
std::string singleQuoted(std::string_view text, std::string_view quoteInside)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += quoteInside;
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

bool isValidLabel(std::string_view label)
{
    return !label.empty() && label.front() != '-' && label.back() != '-'
        && std::ranges::all_of(label, [](char c) { return isAsciiLetterOrDigit(c) || c == '-'; });
}

// Expects digits only, which isValidHostname has established before it calls this.
bool isOctet(std::string_view label)
{
    // Any length of digits is allowed; only the value counts.
    const auto firstNonZero = label.find_first_not_of('0');
    // No digit other than zero, as in "000", means the value 0.
    if (firstNonZero == std::string_view::npos)
        return true;
    const auto significant = label.substr(firstNonZero);
    // Four significant digits are at least 1000. Stopping here also keeps from_chars within the
    // range of int. "0255" is cut to "255" and passes; "256" reaches the comparison and fails.
    if (significant.size() > 3)
        return false;
    int value = 0;
    std::from_chars(significant.data(), significant.data() + significant.size(), value);
    return value <= 255;
}

/// A Unicode scalar below U+0020 or U+007F. Bytes of multi-byte UTF-8 sequences are all
/// at least 0x80, so testing bytes is enough.
bool hasControlCharacter(std::string_view text)
{
    return std::ranges::any_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

const char* ValidationError::what() const noexcept
{
    switch (m_case) {
    case Case::invalidUsername:
        return "invalidUsername";
    case Case::invalidHostname:
        return "invalidHostname";
    case Case::invalidKeyPath:
        return "invalidKeyPath";
    }
    return "invalid";
}

bool isValidUsername(std::string_view name)
{
    return !name.empty() && name.front() != '-'
        && std::ranges::all_of(name, [](char c) { return isAsciiLetterOrDigit(c) || c == '_' || c == '-'; });
}

bool isValidHostname(std::string_view name)
{
    if (name.empty() || name.front() == '-')
        return false;
    const auto labels = splitKeepingEmpty(name, '.');
    if (!std::ranges::all_of(labels, isValidLabel))
        return false;
    const bool looksLikeIPv4 = labels.size() == 4
        && std::ranges::all_of(labels, [](std::string_view label) { return std::ranges::all_of(label, isAsciiDigit); });
    return !looksLikeIPv4 || std::ranges::all_of(labels, isOctet);
}

void validate(std::string_view username, std::string_view hostname)
{
    if (!isValidUsername(username))
        throw ValidationError(ValidationError::Case::invalidUsername);
    if (!isValidHostname(hostname))
        throw ValidationError(ValidationError::Case::invalidHostname);
}

std::string remoteTarget(std::string_view username, std::string_view hostname, std::string_view path)
{
    // The path is not checked or quoted; the account is validated before anything is joined.
    validate(username, hostname);
    std::string target;
    target.append(username).append("@").append(hostname).append(":").append(path);
    return target;
}

std::string quoteForRsync(std::string_view text)
{
    return singleQuoted(text, "''");
}

std::string quoteForRemoteShell(std::string_view text)
{
    // The quote is closed, an escaped quote added and the quote opened again: it's becomes
    // 'it'\''s'.
    return singleQuoted(text, "'\\''");
}

std::vector<std::string> connectionOptions(const std::optional<std::string>& sharedControlPath, bool isMaster)
{
    // Works on a copy in which values follow their "-o", so replacing a value in place keeps the
    // pairs intact.
    std::vector<std::string> options(commonOptions.begin(), commonOptions.end());
    if (!sharedControlPath)
        return options;
    // ssh expands "%" sequences in the path; a literal one is written twice.
    std::string path;
    // "/tmp/a%b" becomes "/tmp/a%%b", which ssh reads back as the original path.
    for (const char c : *sharedControlPath)
        path.append(c == '%' ? "%%" : std::string(1, c));
    // The comparisons must match the spelling in commonOptions exactly; an entry changed there
    // would silently stay unreplaced here. A client gets just the new ControlPath and keeps "no"
    // for the other two.
    for (std::string& option : options) {
        if (option == "ControlMaster=no" && isMaster)
            option = "ControlMaster=yes";
        else if (option == "ControlPersist=no" && isMaster)
            option = "ControlPersist=" + std::to_string(sharedConnectionIdleSeconds);
        else if (option == "ControlPath=none")
            option = "ControlPath=" + path;
    }
    return options;
}

std::string rsyncShellCommand(
    std::string_view keyPath, std::int64_t port, const std::optional<std::string>& sharedControlPath)
{
    if (keyPath.empty() || hasControlCharacter(keyPath))
        throw ValidationError(ValidationError::Case::invalidKeyPath);
    std::string command = std::string(executablePath) + " -i " + quoteForRsync(keyPath) + " -p " + std::to_string(port);
    // rsync splits this string at spaces, so a ControlPath holding a socket path is quoted as a
    // whole. The remaining options contain no spaces and go in as they are.
    for (const std::string& option : connectionOptions(sharedControlPath))
        command.append(" ").append(
            sharedControlPath && option.starts_with("ControlPath=") ? quoteForRsync(option) : option);
    return command;
}

} // namespace vellora::SSHInvocation
