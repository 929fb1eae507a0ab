/*
 * Finds the user's home, configuration and cache folders from the environment, with fallbacks when
 * a variable is of no use. The paths are only computed: nothing here creates the folders or checks
 * that they exist.
 */
#include "UserDirectories.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace vellora {

namespace {

// An unset variable and an empty one look the same to the callers, and both lead to the fallback.
std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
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
    // With HOME set to "/home/user", an XDG_CONFIG_HOME of "conf" is relative and gives
    // "/home/user/.config".
    std::filesystem::path base = environmentValue(variable);
    if (base.empty() || base.is_relative())
        base = homeDirectory() / inHome;
    return base;
}

} // namespace

std::filesystem::path configurationHome()
{
    return baseDirectory("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path applicationConfigurationDirectory()
{
    return configurationHome() / "vellora-sync";
}

std::filesystem::path applicationCacheDirectory()
{
    return baseDirectory("XDG_CACHE_HOME", ".cache") / "vellora-sync";
}

} // namespace vellora
