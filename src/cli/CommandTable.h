#pragma once

#include <functional>
#include <qcoro/qcorotask.h>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::cli {

class Commands;

/// One word of a command line as the usage shows it and completion offers it.
struct CommandElement {
    enum class Kind {
        /// A fixed word: "list".
        word,
        /// A value the user types: "<folder>", "[<path>...]".
        value,
        /// One of a few words: "<hourly | daily | weekly>", "[daily | weekly | off]".
        choice,
        /// An option without a value, in any order: "[--yes]".
        flag,
        /// An option and its value, in any order: "--host <host>", "[--to <folder>]".
        option,
    };
    /// What completion offers for a value.
    enum class Offer { nothing, folders, hostnames, savedRemotes, suggestions };

    Kind kind = Kind::word;
    /// The word, the option's name, or the value's placeholder.
    std::string text;
    Offer offer = Offer::nothing;
    /// A choice's words, or the values offered for a value.
    std::vector<std::string> suggestions;
    /// An option's value placeholder ("folder").
    std::string valuePlaceholder;
    bool optional = false;
    bool repeated = false;
};

/// One way of calling a command, with what it does (lines after the first are indented under it).
struct CommandForm {
    std::vector<CommandElement> elements;
    std::string description;
};

/// A command: its name, its forms, and what runs it with the words after its name.
struct Command {
    std::string_view name;
    std::vector<CommandForm> forms;
    QCoro::Task<int> (Commands::*run)(std::vector<std::string> arguments);
};

/// Every command, in the order the usage lists them: dispatch, usage and completion read it.
const std::vector<Command>& commandTable();

/// The text of --help.
const std::string& usageText();

/// For completion: what the next word of a command line that begins with `typed` (the words
/// after the program's name) may be. "<folders>" and "<hostnames>" stand for the folders and
/// the host names the shell knows; `savedRemotes` gives the saved remote locations' names.
std::vector<std::string> completionsAfter(
    const std::vector<std::string>& typed, const std::function<std::vector<std::string>()>& savedRemotes);

} // namespace vellora::cli
