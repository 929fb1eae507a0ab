// "check" and "sync": what a synchronization would change, and the synchronization itself.
#include "CommandsRuns.h"
#include "TerminalEvents.h"
#include "sync/CheckRun.h"
#include "sync/DestinationSettings.h"
#include "sync/RsyncStatus.h"
#include "sync/RunTexts.h"
#include "sync/SyncRun.h"

#include <algorithm>
#include <ostream>

namespace vellora::cli {

namespace {
constexpr const char* kKeepAwakeReason = "Vellora Sync is synchronizing the music library.";

/// Whether `option` is given once among `options`.
bool given(const std::vector<std::string>& options, const char* option)
{
    // Counting exactly one makes a repeated option read as not given. With "--yes --yes" the
    // answer is false, so the callers' comparison of sizes sees two words against none recognized
    // and ends in a usage error.
    return std::ranges::count(options, option) == 1;
}
} // namespace

QCoro::Task<int> Commands::runCheck(std::vector<std::string> arguments)
{
    const bool allowsMassDeletion = given(arguments, "--allow-mass-delete");
    // The recognized options must account for every word. "--allow-mass-delete extra" has size 2
    // against a sum of 1, so an unknown word is refused without being looked at.
    if (arguments.size() != static_cast<std::size_t>(allowsMassDeletion))
        co_return usageError("");
    m_request = SyncRequest{.allowsMassDeletion = allowsMassDeletion};
    const FlowOutcome outcome = co_await check();
    co_return exitStatusOf(outcome);
}

QCoro::Task<int> Commands::runSync(std::vector<std::string> arguments)
{
    const bool yes = given(arguments, "--yes");
    const bool notifies = given(arguments, "--notify");
    const bool allowsMassDeletion = given(arguments, "--allow-mass-delete");
    const bool copiesDamaged = given(arguments, "--copy-damaged");
    // Each option adds 1 when given once, so the sum matches the size only when nothing is unknown
    // or repeated: "--yes --notify" is 2 against 2, "--yes --quick" is 2 against 1.
    if (arguments.size()
        != static_cast<std::size_t>(yes) + static_cast<std::size_t>(notifies)
            + static_cast<std::size_t>(allowsMassDeletion) + static_cast<std::size_t>(copiesDamaged))
        co_return usageError("");
    m_request = SyncRequest{.allowsMassDeletion = allowsMassDeletion, .copiesDamagedSources = copiesDamaged};
    const FlowOutcome outcome = co_await synchronize(yes);
    // Whatever the outcome is, a declined or never started synchronization included, it is
    // notified; usage errors have already returned by now.
    if (notifies)
        notify(outcome);
    co_return exitStatusOf(outcome);
}

// Looks for the first thing that stands in the way of a run, in the order source, destination,
// rsync, and answers nothing when the run may go on. It takes no locks; that is left to
// refusesToClaim, which callers use afterwards.
QCoro::Task<std::optional<FlowOutcome>> Commands::refusesRun(std::string flow)
{
    const SyncConfiguration& configuration = m_settings.configuration();
    std::string reason;
    if (configuration.sourcePath.empty())
        reason = "Choose a source folder first: vellora-sync-cli source <folder>";
    else if (configuration.destination == DestinationProfile::defaultDestination())
        reason = "Choose a destination first: vellora-sync-cli destination <folder>";
    // The engine is asked about rsync only once both folders are chosen, so a missing folder is
    // reported first.
    if (reason.empty()) {
        const auto rsync = co_await withEngine(LocalRsyncStatus::readThrough);
        if (rsync->status != LocalRsyncStatus::Case::available)
            reason = rsync->text();
    }
    if (reason.empty())
        co_return std::nullopt;
    m_err << reason << '\n';
    // The reason travels in the outcome as well as to standard error, because synchronize passes
    // this detail on under its own title.
    co_return FlowOutcome{FlowOutcome::Kind::notStarted, flow + " not started", reason};
}

// Refuses on the settings first and on locks held elsewhere second. When it answers nothing, the
// locks are this object's and outlive the call, so call it just before the work they protect.
std::optional<FlowOutcome> Commands::refusesToClaim(const std::string& flow, RunLocks::Claim claim)
{
    if (const auto refusal = m_settings.runRefusal(m_services.runs.configurationValidator)) {
        m_err << *refusal << '\n';
        if (m_settings.driveRelocation())
            m_err << "To use it: vellora-sync-cli destination --follow-drive\n";
        return FlowOutcome{FlowOutcome::Kind::notStarted, flow + " not started", *refusal};
    }
    auto claimed
        = RunLocks::claim(m_services.configurationStore.settings().folder(), m_settings.configuration(), claim);
    // The claim yields either what is held or the locks themselves; returning here is what makes
    // the std::get below valid.
    if (const auto* held = std::get_if<RunLocks::Held>(&claimed)) {
        const std::string refusal = RunLocks::refusal(*held);
        m_err << refusal << '\n';
        return FlowOutcome{FlowOutcome::Kind::notStarted, flow + " not started", refusal};
    }
    // Reached only after a successful claim, so a refusal leaves m_runLocks as it was.
    m_runLocks = std::move(std::get<RunLocks>(claimed));
    return std::nullopt;
}

QCoro::Task<FlowOutcome> Commands::check()
{
    // Dropped before anything can return early: a check that is refused or fails must not leave an
    // older result for synchronize to carry out.
    m_check.reset();
    if (auto refusal = co_await refusesRun("Check"))
        co_return *refusal;
    if (auto refusal = refusesToClaim("Check", RunLocks::Claim::destination))
        co_return *refusal;
    // A copy, not a reference: the reload below may change the settings, and the comparison needs
    // the folders that were really checked.
    const SyncConfiguration checked = m_settings.configuration();
    auto running = awaitRun(std::make_shared<CheckRun>(checked, m_services.runs, terminalEvents(), m_request));
    CheckRun::Result result = co_await std::move(running);
    if (result.outcome.kind != FlowOutcome::Kind::completed)
        co_return result.outcome;
    // Another process may have switched the folders meanwhile: this preview would be carried
    // out for a destination it never looked at.
    m_settings.reload();
    const SyncConfiguration& now = m_settings.configuration();
    // Only the destination's id and the source path decide. Another setting changed meanwhile,
    // such as the days versions are kept, passes and shows up in the summary's note, which reads
    // the reloaded settings.
    if (now.destination.id != checked.destination.id || now.sourcePath != checked.sourcePath) {
        const std::string message = "The source or the destination changed while the check ran. Check again.";
        m_out << message << '\n';
        co_return FlowOutcome{FlowOutcome::Kind::failed, "Check failed", message};
    }
    // Set at this one point, after every early return, so a completed outcome means m_check is
    // filled.
    m_check = std::move(result.check);
    printSummary(summaryRows(m_check->preview.summary(), std::nullopt, SummaryWording::preview, plainCount,
        m_check->transferSize.bytesToWrite,
        keptVersionsNote(SummaryWording::preview, keptVersionDaysOf(now.destination), std::nullopt)));
    for (const std::string& notice : previewNotices(m_check->lookAlikeNames, m_check->onlineOnlyModifiedFileCount,
             plainCount, static_cast<std::int64_t>(m_check->damagedSources.size())))
        m_out << notice << '\n';
    co_return result.outcome;
}

// Runs a fresh check, shows what it found, gets consent, claims both folders, compares the
// settings with the check again, and only then starts the run. `confirmed` skips the simple
// question but does not permit a mass deletion.
QCoro::Task<FlowOutcome> Commands::synchronize(bool confirmed)
{
    const FlowOutcome checked = co_await check();
    // The refusal is named after the command the user gave: "Check not started" becomes
    // "Synchronization not started", with the same detail.
    if (checked.kind == FlowOutcome::Kind::notStarted)
        co_return FlowOutcome{FlowOutcome::Kind::notStarted, "Synchronization not started", checked.detail};
    if (checked.kind != FlowOutcome::Kind::completed)
        co_return checked;
    // The message, the consent and the run below all use this one result, so what is carried out
    // is what was shown.
    const auto check = m_check;
    m_out << RunTexts::syncConfirmationMessage(check->preview, check->massDeletion,
        keptUntilOf(m_settings.configuration().destination, m_services.runs.clock()), check->damagedSources,
        m_request.copiesDamagedSources)
          << '\n';
    // A mass deletion has its own consent, which replaces the y/N question: the option or the
    // typed word is enough, while --yes alone is not.
    if (check->massDeletion) {
        if (auto refusal = refusesMassDeletion(*check->massDeletion, confirmed))
            co_return *refusal;
    } else if (!confirmed) {
        const std::string answer = m_ask("Start synchronization? [y/N] ", false);
        // Any other answer declines, an empty line included.
        if (answer != "y" && answer != "Y" && answer != "yes") {
            m_out << "Synchronization not started.\n";
            co_return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started", "It was not confirmed."};
        }
    }
    // The check claimed the destination alone; the run claims the source too. Claiming after the
    // question means that waiting for an answer does not hold the source.
    if (auto refusal = refusesToClaim("Synchronization", RunLocks::Claim::destinationAndSource))
        co_return *refusal;
    // The settings may have changed since the check: it holds for the folders it looked at only.
    if (!check->describes(m_settings.configuration())) {
        const std::string message = "The source or the destination changed since the check. Check again.";
        m_err << message << '\n';
        co_return FlowOutcome{FlowOutcome::Kind::notStarted, "Synchronization not started", message};
    }
    // Needs a name although nothing reads it: the token lives until the coroutine ends, while a
    // temporary would be gone before the run starts.
    const KeepAwakeToken awake = keepAwake(kKeepAwakeReason);
    auto running = awaitRun(
        std::make_shared<SyncRun>(m_settings.configuration(), m_services.runs, terminalEvents(true), check, m_request));
    const SyncRun::Result result = co_await std::move(running);
    // Printed for a failed run too, from the progress it reached, so the user sees what was done
    // before it stopped.
    printSummary(summaryRows(result.progress.completedSummary, result.indexSummary, SummaryWording::completed,
        plainCount, std::nullopt, keptVersionsNote(SummaryWording::completed, 0, result.keptVersionsFolder)));
    // The summary follows the log, so what went wrong is said again as the last line.
    if (result.outcome.kind == FlowOutcome::Kind::failed)
        m_out << result.outcome.detail << '\n';
    else if (result.outcome.kind == FlowOutcome::Kind::completedWithSomethingLeft)
        m_out << result.outcome.title << ": " << result.outcome.detail << '\n';
    printRestoreCommand(result.damagedSourcesKept);
    co_return result.outcome;
}

// Answers nothing when the deletion may go ahead. Permission comes from the request or from typing
// the word; a synchronization confirmed beforehand is never asked, only refused.
std::optional<FlowOutcome> Commands::refusesMassDeletion(const MassDeletion& massDeletion, bool confirmed)
{
    if (m_request.allowsMassDeletion)
        return std::nullopt;
    const std::string warning = massDeletion.warning();
    // Nobody may be there to answer, as with --yes or watch, so the message names the option
    // instead of asking.
    if (confirmed) {
        m_err << "Synchronization not started: " << warning << " To allow it, run again with --allow-mass-delete.\n";
        return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started",
            warning + " To allow it, run: vellora-sync-cli sync --allow-mass-delete"};
    }
    // The match is exact: "y" or "Delete" declines.
    if (m_ask("Type \"delete\" to start this synchronization: ", false) != "delete") {
        m_out << "Synchronization not started.\n";
        return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started", warning};
    }
    // synchronize hands m_request to the run afterwards; without this the run would get a request
    // that still forbids the deletion just agreed to.
    m_request.allowsMassDeletion = true;
    return std::nullopt;
}

} // namespace vellora::cli
