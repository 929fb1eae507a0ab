/*
 * Describes the commands of the command line once, as data, and derives both the usage text and
 * the shell completion from it, so the two cannot disagree on a command's forms. Small builders
 * make the elements of which each form in the table consists, and the table pairs a command's
 * forms with the function that runs it. For the usage, synopsis turns a form into text; for
 * completion, offeredAfter matches the typed words against each form and completionsAfter turns
 * what fits into words. Table and usage text are built on first use and stay unchanged afterwards.
 */
#include "CommandTable.h"

#include "Commands.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

namespace vellora::cli {

namespace {

using Element = CommandElement;
using Kind = CommandElement::Kind;
using Offer = CommandElement::Offer;

Element word(std::string text)
{
    return {.kind = Kind::word, .text = std::move(text)};
}

// The placeholder is only shown in the usage, between angle brackets; `offer` decides what
// completion puts in its place, and `suggestions` counts only with Offer::suggestions.
Element value(std::string placeholder, Offer offer = Offer::nothing, std::vector<std::string> suggestions = {})
{
    return {.kind = Kind::value, .text = std::move(placeholder), .offer = offer, .suggestions = std::move(suggestions)};
}

// Because it is optional, completion offers the form's options beside it from the start. A
// repeated element must be the last positional one of its form, since offeredAfter never moves
// past it.
Element optionalValues(std::string placeholder)
{
    Element element = value(std::move(placeholder));
    element.optional = element.repeated = true;
    return element;
}

// At least one is required: the form's options are offered only after the first value.
Element values(std::string placeholder)
{
    Element element = value(std::move(placeholder));
    element.repeated = true;
    return element;
}

// `text` stays empty; the words themselves are shown, and option() joins them into a placeholder
// when the choice becomes an option's value.
Element choice(std::vector<std::string> words, bool optional)
{
    return {.kind = Kind::choice, .suggestions = std::move(words), .optional = optional};
}

Element flag(std::string name)
{
    return {.kind = Kind::flag, .text = std::move(name), .optional = true};
}

std::string joined(const std::vector<std::string>& words, const char* separator)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : separator) + word;
    return text;
}

/// The option `name` followed by `valueElement`, a value or a choice.
Element option(std::string name, Element valueElement, bool optional = false)
{
    // The kind is overwritten below, so what the choice knew is saved first: its words become the
    // placeholder, "hourly | daily | weekly", and the offer makes completion still suggest them.
    if (valueElement.kind == Kind::choice) {
        valueElement.text = joined(valueElement.suggestions, " | ");
        valueElement.offer = Offer::suggestions;
    }
    valueElement.kind = Kind::option;
    // The old text moves to the placeholder as the name takes its place: option("--port",
    // value("port")) ends with the text "--port" and the placeholder "port".
    valueElement.valuePlaceholder = std::exchange(valueElement.text, std::move(name));
    valueElement.optional = optional;
    return valueElement;
}

// Writes a form as the usage shows it. The first form of restore gives: restore <run> [<path>...]
// [--to <folder>] [--overwrite] [--yes].
std::string synopsis(const std::vector<Element>& elements)
{
    std::string text;
    for (const Element& element : elements) {
        std::string shown;
        switch (element.kind) {
        case Kind::word:
            shown = element.text;
            break;
        case Kind::value:
            shown = "<" + element.text + ">" + (element.repeated ? "..." : "");
            break;
        case Kind::choice:
            shown = joined(element.suggestions, " | ");
            // An optional choice gets no angle brackets, because the square ones added below
            // already hold it together: [daily | weekly | off], but <daily | weekly> if it were
            // required.
            shown = element.optional ? shown : "<" + shown + ">";
            break;
        case Kind::flag:
        case Kind::option:
            shown = element.text + (element.kind == Kind::option ? " <" + element.valuePlaceholder + ">" : "");
            break;
        }
        const bool bracketed = element.optional && element.kind != Kind::word;
        text += (text.empty() ? "" : " ") + (bracketed ? "[" + shown + "]" : shown);
    }
    return text;
}

/// What the elements offer after `typed`, or none when the words typed do not fit them.
std::optional<std::vector<const Element*>> offeredAfter(
    std::span<const Element> elements, const std::vector<std::string>& typed)
{
    // Positional elements are matched in their order, options and flags wherever they stand. The
    // pointers lead into the caller's elements, so the result is usable only as long as those
    // exist.
    std::vector<const Element*> positional;
    std::vector<const Element*> named;
    for (const Element& element : elements)
        (element.kind == Kind::flag || element.kind == Kind::option ? named : positional).push_back(&element);
    std::size_t next = 0;
    std::vector<const Element*> used;
    const Element* awaitingValue = nullptr;
    // A repeated value, given once, lets the options follow.
    bool repeatedGiven = false;
    for (const std::string& word : typed) {
        // The word after an option is its value whatever it looks like, and it is not compared
        // with the suggestions.
        if (awaitingValue) {
            awaitingValue = nullptr;
            continue;
        }
        // An option counts once. A second --yes is no longer found here and is tried as a
        // positional word, where a value refuses it for its dashes.
        const auto option = std::ranges::find_if(
            named, [&](const Element* element) { return element->text == word && !std::ranges::count(used, element); });
        if (option != named.end()) {
            used.push_back(*option);
            if ((*option)->kind == Kind::option)
                awaitingValue = *option;
            continue;
        }
        // More words than the form has places for, so the form does not fit.
        if (next == positional.size())
            return std::nullopt;
        const Element& element = *positional[next];
        // A word that reads as an option is no value: it belongs to another form.
        if ((element.kind == Kind::word && element.text != word)
            || (element.kind == Kind::choice && !std::ranges::count(element.suggestions, word))
            || (element.kind == Kind::value && word.starts_with("--")))
            return std::nullopt;
        // A repeated element keeps its place and takes each further word too.
        if (!element.repeated)
            ++next;
        else
            repeatedGiven = true;
    }
    // The last word typed was an option that needs a value, so nothing else can follow it.
    if (awaitingValue)
        return std::vector{awaitingValue};
    std::vector<const Element*> offered;
    // After "restore" alone, its first form offers only the run. With a run typed, the next
    // element is the optional path, so --to, --overwrite and --yes are offered along with it.
    if (next < positional.size())
        offered.push_back(positional[next]);
    // Options come once the words they follow are there.
    if (next < positional.size() && !positional[next]->optional && !repeatedGiven)
        return offered;
    for (const Element* element : named)
        if (!std::ranges::count(used, element))
            offered.push_back(element);
    return offered;
}

} // namespace

// The order here is that of the usage and of the completion. Each form has to begin with the
// command's own name, because completionsAfter skips the first element unseen. A new command also
// needs its name in commandNames, by which callsACommand recognises it.
const std::vector<Command>& commandTable()
{
    // Built once and never changed, so references to it and pointers to its elements hold until
    // the program ends.
    static const std::vector<Command> table{
        {"status", {{{word("status")}, "the source, the destination and the rsync at both ends"}},
            &Commands::runStatus},
        {"source", {{{word("source"), value("folder", Offer::folders)}, "choose the music library to synchronize"}},
            &Commands::runSource},
        {"destination",
            {{{word("destination"), value("folder", Offer::folders)}, "choose a local destination folder"},
                {{word("destination"), option("--remote", value("name", Offer::savedRemotes))},
                    "choose a saved remote location"},
                {{word("destination"), word("--follow-drive")},
                    "use the folder at its drive's new place, when the drive of the\n"
                    "destination or the source is now mounted elsewhere"}},
            &Commands::runDestination},
        {"remote",
            {{{word("remote"), word("list")}, "the saved remote locations; * marks the current one"},
                {{word("remote"), word("remove"), value("name", Offer::savedRemotes), flag("--yes")},
                    "forget a saved remote location (its server is not touched)"},
                {{word("remote"), word("add"), option("--name", value("name")),
                     option("--host", value("host", Offer::hostnames)), option("--user", value("user")),
                     option("--folder", value("folder")), option("--port", value("port"), true)},
                    "pair an SSH server and choose it; the password is asked for,\n"
                    "or read from the first line of standard input"}},
            &Commands::runRemote},
        {"check", {{{word("check"), flag("--allow-mass-delete")}, "show what a synchronization would change"}},
            &Commands::runCheck},
        {"sync",
            {{{word("sync"), flag("--yes"), flag("--allow-mass-delete"), flag("--notify"), flag("--copy-damaged")},
                "check, confirm, then synchronize and verify; deleting half or more\n"
                "of the destination, or emptying it from an empty source, takes\n"
                "the word \"delete\", or --allow-mass-delete with --yes; --notify\n"
                "tells the outcome in a desktop notification too; a modified audio\n"
                "file whose source looks damaged is not copied unless --copy-damaged"}},
            &Commands::runSync},
        {"verify",
            {{{word("verify")},
                "compare every file at the destination with the source by content;\n"
                "a copy whose audio looks damaged is repaired from the source (the\n"
                "damaged one kept with the versions), a changed file is copied, and\n"
                "a copy whose source looks damaged is kept"}},
            &Commands::runVerify},
        {"scrub",
            {{{word("scrub")}, "how much of the destination each synchronization verifies by content"},
                {{word("scrub"), value("runs | off", Offer::suggestions, {"30", "90", "off"})},
                    "verify a slice of the destination by content with each\n"
                    "synchronization, every file once in <runs> of them (30 when\n"
                    "not set); off verifies none"}},
            &Commands::runScrub},
        {"schedule",
            {{{word("schedule"), choice({"daily", "weekly", "off"}, true)},
                 "show or set when synchronizations run on their own (a systemd\n"
                 "user timer; a missed run happens at the next start)"},
                {{word("schedule"), word("on-connect"), choice({"hourly", "daily", "weekly"}, true)},
                    "synchronize when the destination's drive is connected, at most\n"
                    "once per interval (daily when not given)"}},
            &Commands::runSchedule},
        {"watch",
            {{{word("watch"), option("--at-most", choice({"hourly", "daily", "weekly"}, false))},
                "what schedule on-connect runs: wait for the drive, then synchronize"}},
            &Commands::runWatch},
        {"versions",
            {{{word("versions")},
                 "the synchronizations whose deleted and replaced files the\n"
                 "destination keeps, with how many files and bytes"},
                {{word("versions"), word("keep"), value("days | off", Offer::suggestions, {"30", "90", "365", "off"})},
                    "how long the destination keeps them: 30 days or more (90 when\n"
                    "not set), and always the last 5 synchronizations; off keeps none"},
                {{word("versions"), word("show"), value("run")},
                    "the files the run <run> (as versions lists it) kept"}},
            &Commands::runVersions},
        {"restore",
            {{{word("restore"), value("run"), optionalValues("path"),
                  option("--to", value("folder", Offer::folders), true), flag("--overwrite"), flag("--yes")},
                 "copy what the run kept (the paths given, or all of it) back into\n"
                 "the source library, or <folder>; files already there stay unless\n"
                 "--overwrite; asks first unless --yes"},
                {{word("restore"), word("--from-destination"), values("path"), flag("--yes")},
                    "replace the library's files whose audio looks damaged by their\n"
                    "copies at the destination, each tested first; the damaged files\n"
                    "go to the Trash; asks first unless --yes"}},
            &Commands::runRestore},
        {"index",
            {{{word("index")}, "write library.json in the source folder"},
                {{word("index"), value("folder", Offer::folders)},
                    "write library.json in <folder>, leaving the settings alone"}},
            &Commands::runIndex},
    };
    return table;
}

const std::string& usageText()
{
    static const std::string text = [] {
        // Where the descriptions begin, counted in characters from the start of the line.
        constexpr std::size_t column = 25;
        std::string usage = "Usage: vellora-sync-cli <command> [options]\n"
                            "Mirrors a music library with rsync to the destination chosen here or in the Vellora Sync\n"
                            "window; both share the same settings.\n"
                            "\n"
                            "Commands:\n";
        for (const Command& command : commandTable())
            for (const CommandForm& form : command.forms) {
                std::string line = "  " + synopsis(form.elements);
                // At least two blanks must remain before the description. "  status" has 8
                // characters and gets 17 blanks; "  check [--allow-mass-delete]" has 29, so its
                // description starts on the next line.
                line += line.size() + 2 <= column ? std::string(column - line.size(), ' ')
                                                  : "\n" + std::string(column, ' ');
                // Line breaks within a description are followed by 25 blanks, which keeps its
                // further lines in the same column.
                for (const char character : form.description)
                    line += character == '\n' ? "\n" + std::string(column, ' ') : std::string(1, character);
                usage += line + "\n";
            }
        return usage
            + "\n"
              "Options:\n"
              "  --help                 this text\n"
              "  --version              the version of Vellora Sync\n"
              "\n"
              "Exit status:\n"
              "  0                      completed\n"
              "  1                      failed\n"
              "  2                      stopped, or a usage error\n"
              "  3                      completed with changes left\n";
    }();
    return text;
}

// Returns what may follow the complete words in `typed`, the command's name first. The list is not
// narrowed to a word already begun.
std::vector<std::string> completionsAfter(
    const std::vector<std::string>& typed, const std::function<std::vector<std::string>()>& savedRemotes)
{
    std::vector<std::string> offered;
    // Keeps the order of the first mention and drops repeats, since several forms of one command
    // may offer the same word.
    const auto offer = [&](const std::string& word) {
        if (!std::ranges::count(offered, word))
            offered.push_back(word);
    };
    // Before any command, the names are offered together with the two options that stand alone.
    if (typed.empty()) {
        for (const Command& command : commandTable())
            offer(std::string(command.name));
        offer("--help");
        offer("--version");
        return offered;
    }
    // An unknown command offers nothing.
    const auto command = std::ranges::find(commandTable(), typed.front(), &Command::name);
    if (command == commandTable().end())
        return offered;
    const std::vector<std::string> afterName(typed.begin() + 1, typed.end());
    for (const CommandForm& form : command->forms) {
        // The first element is the command's name.
        const auto elements = offeredAfter(std::span(form.elements).subspan(1), afterName);
        // Each form is tried by itself, and one that does not fit adds nothing. After
        // "destination" all three fit, which gives <folders>, --remote and --follow-drive.
        for (const Element* element : elements.value_or(std::vector<const Element*>{})) {
            const bool isNamed = element->kind == Kind::flag || element->kind == Kind::option;
            // offeredAfter returns the same element for an option that may be typed and for one
            // that waits for its value; the last word tells them apart. After "destination" the
            // name --remote is offered, after "destination --remote" the saved remotes are.
            const bool valueOfOption
                = element->kind == Kind::option && !afterName.empty() && afterName.back() == element->text;
            if (isNamed && !valueOfOption) {
                offer(element->text);
                continue;
            }
            // A value without an offer, such as the user of a server, adds nothing. The markers
            // <folders> and <hostnames> go out as they stand, in place of names that are not
            // looked up here. savedRemotes is called only when an element asks for it, so other
            // completions do not pay for reading them.
            if (element->kind == Kind::word)
                offer(element->text);
            else if (element->kind == Kind::choice || element->offer == Offer::suggestions)
                std::ranges::for_each(element->suggestions, offer);
            else if (element->offer == Offer::folders)
                offer("<folders>");
            else if (element->offer == Offer::hostnames)
                offer("<hostnames>");
            else if (element->offer == Offer::savedRemotes)
                std::ranges::for_each(savedRemotes(), offer);
        }
    }
    return offered;
}

} // namespace vellora::cli
