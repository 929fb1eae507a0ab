/*
 * Works out the user's folders from environment variables, with fallbacks where a variable is of
 * no use. The configuration, data and cache folders share one lookup that falls back on the home
 * folder, and their paths are returned without being created or checked; only the temporary folder
 * is tested for existence.
 */
#include "UserDirectories.h"

#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace vellora {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, from which no std::string may be built. Callers see
    // unset and empty alike.
    return value ? std::string(value) : std::string();
}

} // namespace

std::filesystem::path homeDirectory()
{
    const std::string home = environmentValue("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

namespace {

/// The XDG rules ignore a relative value.
std::filesystem::path baseDirectory(const char* variable, const char* inHome)
{
    std::filesystem::path base = environmentValue(variable);
    // With HOME=/home/user, an XDG_DATA_HOME that is unset or "share" gives
    // /home/user/.local/share.
    if (base.empty() || base.is_relative())
        base = homeDirectory() / inHome;
    return base;
}

} // namespace

std::filesystem::path configurationHome()
{
    return baseDirectory("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path dataHome()
{
    return baseDirectory("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path applicationConfigurationDirectory()
{
    return configurationHome() / "vellora-sync";
}

std::filesystem::path applicationCacheDirectory()
{
    return baseDirectory("XDG_CACHE_HOME", ".cache") / "vellora-sync";
}

std::filesystem::path temporaryDirectory()
{
    // With an error code, is_directory returns false on failure instead of throwing, so a TMPDIR
    // that cannot be examined still leads on to /tmp.
    std::error_code error;
    const std::string variable = environmentValue("TMPDIR");
    if (!variable.empty() && std::filesystem::is_directory(variable, error))
        return variable;
    if (std::filesystem::is_directory("/tmp", error))
        return "/tmp";
    throw std::runtime_error("There is no folder for temporary files: "
        + (variable.empty() ? std::string("TMPDIR is not set") : "TMPDIR names " + variable + ", which does not exist")
        + ", and /tmp does not exist either.");
}

} // namespace vellora
