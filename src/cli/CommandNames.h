#pragma once

#include <algorithm>
#include <string_view>

namespace vellora::cli {

/// The commands' names, in the order the usage lists them: the program tells a call of no
/// command from one its module must run by them, even when the module cannot be loaded.
inline constexpr std::string_view commandNames[] = {"status", "source", "destination", "remote", "check", "sync",
    "verify", "scrub", "schedule", "watch", "versions", "restore", "index"};

/// Whether `word` names a command, or asks for the usage or completion.
inline bool callsACommand(std::string_view word)
{
    return std::ranges::find(commandNames, word) != std::end(commandNames) || word == "--help" || word == "help"
        || word == "--complete";
}

} // namespace vellora::cli
