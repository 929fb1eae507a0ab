// "verify" and "scrub": every copy at the destination compared with the source by content, at
// once or a slice with each synchronization; and "restore --from-destination", which brings a
// whole copy back over a damaged source.
#include "ModelCommands.h"
#include "config/SSHInvocation.h"

#include <charconv>
#include <filesystem>
#include <ostream>

namespace vellora::cli {

QCoro::Task<int> ModelCommands::runVerify(std::vector<std::string> arguments)
{
    if (!arguments.empty())
        co_return usageError("");
    // The refresh has to come before refusesCheck(), which may report the rsync status as its
    // reason. Verifying thus needs the same setup as a check: a source, a destination and a usable
    // rsync.
    co_await m_model.refreshLocalRsyncStatus();
    if (auto refusal = refusesCheck())
        co_return exitStatusOf(*refusal);
    const FlowOutcome outcome = co_await runFlow([this] { m_model.startContentsVerification(); });
    // The log ends with what was found; a failure is said again as the last line.
    if (outcome.kind == FlowOutcome::Kind::failed)
        m_out << outcome.detail << '\n';
    printRestoreCommand();
    co_return exitStatusOf(outcome);
}

// Prints one command line that restores all the damaged files the model still holds, or nothing
// when there are none. Both verify and sync end with it, after their own messages.
void ModelCommands::printRestoreCommand()
{
    const auto& damaged = m_model.damagedSourcesKept();
    if (damaged.empty())
        return;
    std::string command = "vellora-sync-cli restore --from-destination";
    // Each path is quoted for a shell, so a name with spaces or quotes stays one argument when the
    // line is pasted.
    for (const DamagedFile& file : damaged)
        command += " " + SSHInvocation::quoteForRemoteShell(file.path);
    m_out << "To replace " << (damaged.size() == 1 ? "it" : "them") << " by "
          << (damaged.size() == 1 ? "its copy" : "their copies") << " at the destination: " << command << '\n';
}

QCoro::Task<int> ModelCommands::restoreFromDestination(std::vector<std::string> options)
{
    const std::filesystem::path library = m_model.configuration().sourcePath;
    bool confirmed = false;
    std::vector<std::string> paths;
    for (const std::string& option : options) {
        if (option == "--yes") {
            confirmed = true;
            continue;
        }
        if (option.starts_with("--"))
            co_return usageError("Unknown option: " + option);
        // A path as the shell completes it, below the library, is taken as the library names it.
        const std::filesystem::path path(option);
        // With the library /data/music, the option /data/music/a/b.flac becomes a/b.flac.
        // /data/other/x would give ../other/x, which lies outside, so it is passed on as typed,
        // and so is a path that was relative already.
        const auto relative = path.lexically_relative(library).generic_string();
        paths.push_back(path.is_absolute() && !relative.empty() && !relative.starts_with("..") ? relative : option);
    }
    // This is also reached when "--yes" stands alone: there is no implied "all files".
    if (paths.empty())
        co_return usageError("Name the files to restore, as verify lists them.");
    co_await m_model.refreshLocalRsyncStatus();
    if (auto refusal = refusesCheck())
        co_return exitStatusOf(*refusal);
    const std::string question = "Replace " + std::to_string(paths.size()) + (paths.size() == 1 ? " file" : " files")
        + " in " + library.string()
        + " by the copies at the destination? Only a damaged file with a whole copy is replaced; it goes to the "
          "Trash. [y/N] ";
    // Just "y" goes on; an empty answer leaves the source as it is.
    if (!confirmed && m_ask(question, false) != "y") {
        m_out << "Nothing restored.\n";
        co_return stoppedOrUsage;
    }
    // `paths` is captured by reference, which holds because it lives in this coroutine's frame
    // until runFlow has finished.
    const FlowOutcome outcome = co_await runFlow([this, &paths] { m_model.startRestoreFromDestination(paths); });
    if (outcome.kind == FlowOutcome::Kind::failed)
        m_out << outcome.detail << '\n';
    co_return exitStatusOf(outcome);
}

// Without an argument it shows the policy; with one it stores the new value first and then shows
// the policy that results.
QCoro::Task<int> ModelCommands::runScrub(std::vector<std::string> arguments)
{
    if (arguments.size() > 1)
        co_return usageError("");
    if (arguments.size() == 1) {
        const std::string& word = arguments.front();
        std::int64_t runs = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), runs);
        // The number must fill the whole word: "10x" stops the parser before the end and is
        // refused, as are "0" and an overflowing number. "off" is let through although it does not
        // parse.
        if (word != "off" && (error != std::errc{} || end != word.data() + word.size() || runs < 1))
            co_return usageError("Give the number of synchronizations, 1 or more, or off.");
        // "off" is stored as 0, which is different from having no value, since that stands for the
        // default.
        if (!m_model.setScrubRuns(word == "off" ? 0 : runs))
            co_return failedToSave();
    }
    m_out << m_model.scrubPolicy() << '\n';
    co_return completed;
}

} // namespace vellora::cli
