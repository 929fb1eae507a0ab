// "versions" and "restore": what the destination keeps of earlier synchronizations, and getting
// it back.
#include "CommandsRuns.h"
#include "platform/text/ByteCount.h"
#include "sync/DestinationSettings.h"
#include "sync/FlowError.h"
#include "sync/KeptVersionsSteps.h"
#include "sync/RunTexts.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>

namespace vellora::cli {

// The number of words and the first word choose the action; "keep" or "show" without its value
// matches nothing and ends as a usage error.
QCoro::Task<int> Commands::runVersions(std::vector<std::string> arguments)
{
    if (arguments.empty()) {
        auto listing = listKeptVersions();
        co_return co_await std::move(listing);
    }
    if (arguments.size() == 2 && arguments[0] == "keep")
        co_return keepVersions(arguments[1]);
    if (arguments.size() == 2 && arguments[0] == "show") {
        auto showing = showKeptVersions(arguments[1]);
        co_return co_await std::move(showing);
    }
    co_return usageError("");
}

QCoro::Task<int> Commands::listKeptVersions()
{
    if (m_settings.configuration().destination == DestinationProfile::defaultDestination()) {
        m_err << "Choose a destination first: vellora-sync-cli destination <folder>\n";
        co_return failed;
    }
    const auto read = co_await readKeptVersions();
    // No value means the read failed, while an empty list means nothing is kept; only the latter
    // counts as success.
    if (!read)
        co_return failed;
    const std::vector<KeptVersions::Run>& runs = *read;
    m_out << keptVersionsPolicyOf(m_settings.configuration().destination) << '\n';
    if (runs.empty())
        m_out << "The destination keeps no files of earlier synchronizations.\n";
    for (const KeptVersions::Run& run : runs) {
        m_out << run.name << " \u00B7 " << run.fileCount << (run.fileCount == 1 ? " file" : " files") << " \u00B7 "
              << formatByteCount(run.bytes) << '\n';
        // Goes to standard error, so standard output holds just the policy and the rows.
        if (run.storedNamesIgnored)
            m_err << RunTexts::storedNamesIgnoredLine(run.name) << ".\n";
    }
    co_return completed;
}

// Stores the number of days in the destination's profile, with 0 for "off", then prints the policy
// from the settings as they now stand.
int Commands::keepVersions(const std::string& days)
{
    std::int64_t value = 0;
    const bool off = days == "off";
    const auto [end, error] = std::from_chars(days.data(), days.data() + days.size(), value);
    // "30x" parses as 30 but stops before the x, so the end check refuses it; an empty word or a
    // number too large for the type sets the error. For "off" the parse fails and leaves value at
    // 0, which is what gets saved.
    if (!off
        && (error != std::errc{} || end != days.data() + days.size() || value < KeptVersions::fewestDays
            || value > KeptVersions::mostDays))
        return usageError("Keep them for " + std::to_string(KeptVersions::fewestDays) + " to "
            + std::to_string(KeptVersions::mostDays) + " days, or off.");
    if (!reportSave(m_settings.changeDestinationSetting(
            [value](DestinationProfile& profile) { profile.keptVersionDays = value; })))
        return failed;
    m_out << keptVersionsPolicyOf(m_settings.configuration().destination) << '\n';
    return completed;
}

QCoro::Task<std::optional<std::vector<KeptVersions::Run>>> Commands::readKeptVersions()
{
    return withEngine([](SyncEngine& engine) { return restorableRuns(engine); });
}

QCoro::Task<std::optional<std::vector<std::string>>> Commands::restoreKeptVersions(
    std::string run, std::vector<std::string> paths, std::string toFolder, bool overwrite, bool dryRun)
{
    // The arguments are captured by copy because this is no coroutine: it returns the task at
    // once, its parameters end with the call, and references to them would dangle when the lambda
    // runs later.
    return withEngine([run, paths, toFolder, overwrite, dryRun](SyncEngine& engine) {
        return engine.restoreKeptVersions(run, paths, toFolder, overwrite, dryRun);
    });
}

// Reads the list anew and looks for the exact name. No value comes back both for a failed read and
// for an unknown name, so callers simply stop with a failure.
QCoro::Task<std::optional<KeptVersions::Run>> Commands::keptRun(const std::string& name)
{
    const auto read = co_await readKeptVersions();
    if (!read)
        co_return std::nullopt;
    const std::vector<KeptVersions::Run>& runs = *read;
    const auto found = std::ranges::find(runs, name, &KeptVersions::Run::name);
    if (found == runs.end()) {
        m_err << "The destination keeps nothing of a synchronization named " << name
              << ". See: vellora-sync-cli versions\n";
        co_return std::nullopt;
    }
    // Returned as a copy, since the list it was found in ends with this coroutine.
    co_return *found;
}

QCoro::Task<int> Commands::showKeptVersions(const std::string& name)
{
    const auto run = co_await keptRun(name);
    if (!run)
        co_return failed;
    for (const std::string& file : run->files)
        m_out << file << '\n';
    co_return completed;
}

// "restore RUN [PATH...] [--to FOLDER] [--overwrite] [--yes]": a dry run first, then, once
// confirmed, the copy.
QCoro::Task<int> Commands::runRestore(std::vector<std::string> options)
{
    if (options.empty())
        co_return usageError("");
    // Recognized as the first word only; the words after it go on to the other kind of restore,
    // which reads its options itself.
    if (options.front() == "--from-destination") {
        auto restoring = restoreFromDestination({options.begin() + 1, options.end()});
        co_return co_await std::move(restoring);
    }
    const std::string name = options.front();
    std::vector<std::string> paths;
    // Without --to the files go back into the library. This is empty when no source is chosen,
    // which the folder check below catches.
    std::string toFolder = m_settings.configuration().sourcePath;
    bool overwrite = false;
    bool confirmed = false;
    // Starts at 1 because the run's name is word 0. In "RUN a.flac --to out --yes", a.flac becomes
    // a path, --to takes the next word by moving the index on, and --yes is read after it. A --to
    // at the very end has no folder and falls through to the usage error.
    for (std::size_t index = 1; index < options.size(); ++index) {
        if (options[index] == "--overwrite")
            overwrite = true;
        else if (options[index] == "--yes")
            confirmed = true;
        else if (options[index] == "--to" && index + 1 < options.size())
            toFolder = absoluteFolder(options[++index]);
        else if (options[index].starts_with("--"))
            co_return usageError("Unknown or incomplete option: " + options[index]);
        else
            paths.push_back(options[index]);
    }
    // The folder must exist already. This is tested before the destination is read, so a mistyped
    // folder costs no wait.
    if (toFolder.empty() || !std::filesystem::is_directory(toFolder))
        co_return usageError(toFolder.empty() ? "Choose a source folder first, or give --to <folder>."
                                              : "No such folder: " + toFolder + ".");
    // The run itself is not used further: this stops on an unknown name with a helpful message
    // before a restore is planned.
    const auto run = co_await keptRun(name);
    if (!run)
        co_return failed;
    // The dry run takes the same arguments as the real call below; keep the two alike, or the user
    // confirms a list other than the one restored.
    const auto planned = co_await restoreKeptVersions(name, paths, toFolder, overwrite, true);
    if (!planned)
        co_return failed;
    for (const std::string& file : *planned)
        m_out << file << '\n';
    // Having nothing to do is a success, and no question is asked.
    if (planned->empty()) {
        m_out << "Nothing to restore: " << (overwrite ? "" : "every file is already in ") << toFolder << '\n';
        co_return completed;
    }
    const std::string question = "Restore " + std::to_string(planned->size())
        + (planned->size() == 1 ? " file" : " files") + " into " + toFolder + "? [y/N] ";
    // Only "y" goes on. With --yes the list has still been printed, but the copy starts without a
    // question.
    if (!confirmed && m_ask(question, false) != "y") {
        m_out << "Nothing restored.\n";
        co_return stoppedOrUsage;
    }
    const auto restored = co_await restoreKeptVersions(name, paths, toFolder, overwrite, false);
    if (!restored)
        co_return failed;
    // Counts what the second call reports, not the plan, as the folders may have changed while the
    // question waited.
    m_out << "Restored " << restored->size() << (restored->size() == 1 ? " file" : " files") << " into " << toFolder
          << '\n';
    co_return completed;
}

} // namespace vellora::cli
