#include "UserDirectories.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace vellora {

namespace {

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

std::filesystem::path configurationHome()
{
    // The XDG rules ignore a relative value.
    std::filesystem::path base = environmentValue("XDG_CONFIG_HOME");
    if (base.empty() || base.is_relative())
        base = homeDirectory() / ".config";
    return base;
}

std::filesystem::path applicationConfigurationDirectory()
{
    return configurationHome() / "vellora-sync";
}

} // namespace vellora
