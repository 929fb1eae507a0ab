// "verify" and "scrub": every copy at the destination compared with the source by content, at
// once or a slice with each synchronization; and "restore --from-destination", which brings a
// whole copy back over a damaged source.
#include "CommandsRuns.h"
#include "config/SSHInvocation.h"
#include "sync/DestinationSettings.h"
#include "sync/RestoreRun.h"
#include "sync/VerifyRun.h"

#include <charconv>
#include <filesystem>
#include <ostream>

namespace vellora::cli {

namespace {
constexpr const char* kKeepAwakeReason = "Vellora Sync is verifying the copies of the music library.";
} // namespace

QCoro::Task<int> Commands::runVerify(std::vector<std::string> arguments)
{
    if (!arguments.empty())
        co_return usageError("");
    if (auto refusal = co_await refusesRun("Verification"))
        co_return exitStatusOf(*refusal);
    // It may copy over damaged copies: the destination and the source are the run's alone.
    if (auto refusal = refusesToClaim("Verification", RunLocks::Claim::destinationAndSource))
        co_return exitStatusOf(*refusal);
    const KeepAwakeToken awake = keepAwake(kKeepAwakeReason);
    auto running = awaitRun(std::make_shared<VerifyRun>(m_settings.configuration(), m_services.runs, terminalEvents()));
    const VerifyRun::Result result = co_await std::move(running);
    // The log ends with what was found; a failure is said again as the last line.
    if (result.outcome.kind == FlowOutcome::Kind::failed)
        m_out << result.outcome.detail << '\n';
    printRestoreCommand(result.damagedSourcesKept);
    co_return exitStatusOf(result.outcome);
}

void Commands::printRestoreCommand(const std::vector<DamagedFile>& damaged)
{
    if (damaged.empty())
        return;
    std::string command = "vellora-sync-cli restore --from-destination";
    for (const DamagedFile& file : damaged)
        command += " " + SSHInvocation::quoteForRemoteShell(file.path);
    m_out << "To replace " << (damaged.size() == 1 ? "it" : "them") << " by "
          << (damaged.size() == 1 ? "its copy" : "their copies") << " at the destination: " << command << '\n';
}

QCoro::Task<int> Commands::restoreFromDestination(std::vector<std::string> options)
{
    const std::filesystem::path library = m_settings.configuration().sourcePath;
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
        const auto relative = path.lexically_relative(library).generic_string();
        paths.push_back(path.is_absolute() && !relative.empty() && !relative.starts_with("..") ? relative : option);
    }
    if (paths.empty())
        co_return usageError("Name the files to restore, as verify lists them.");
    if (auto refusal = co_await refusesRun("Restore"))
        co_return exitStatusOf(*refusal);
    if (const auto outside = std::ranges::find_if_not(paths, staysBelow); outside != paths.end()) {
        m_err << "Not a file in the library: " << *outside << '\n';
        co_return failed;
    }
    const std::string question = "Replace " + std::to_string(paths.size()) + (paths.size() == 1 ? " file" : " files")
        + " in " + library.string()
        + " by the copies at the destination? Only a damaged file with a whole copy is replaced; it goes to the "
          "Trash. [y/N] ";
    if (!confirmed && m_ask(question, false) != "y") {
        m_out << "Nothing restored.\n";
        co_return stoppedOrUsage;
    }
    // It writes into the library, and reads the copies the destination holds.
    if (auto refusal = refusesToClaim("Restore", RunLocks::Claim::destinationAndSource))
        co_return exitStatusOf(*refusal);
    auto running = awaitRun(
        std::make_shared<RestoreRun>(m_settings.configuration(), m_services.runs, terminalEvents(), std::move(paths)));
    const FlowOutcome outcome = co_await std::move(running);
    if (outcome.kind == FlowOutcome::Kind::failed)
        m_out << outcome.detail << '\n';
    co_return exitStatusOf(outcome);
}

QCoro::Task<int> Commands::runScrub(std::vector<std::string> arguments)
{
    if (arguments.size() > 1)
        co_return usageError("");
    if (arguments.size() == 1) {
        const std::string& word = arguments.front();
        std::int64_t runs = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), runs);
        if (word != "off" && (error != std::errc{} || end != word.data() + word.size() || runs < 1))
            co_return usageError("Give the number of synchronizations, 1 or more, or off.");
        const std::int64_t slices = word == "off" ? 0 : runs;
        if (!reportSave(m_settings.changeDestinationSetting(
                [slices](DestinationProfile& profile) { profile.scrubRuns = slices; })))
            co_return failed;
    }
    m_out << scrubPolicyOf(m_settings.configuration().destination) << '\n';
    co_return completed;
}

} // namespace vellora::cli
