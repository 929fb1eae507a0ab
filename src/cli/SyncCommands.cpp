// "check" and "sync": what a synchronization would change, and the synchronization itself.
#include "ModelCommands.h"

#include <algorithm>
#include <ostream>

namespace vellora::cli {

namespace {
/// Whether `option` is given once among `options`.
bool given(const std::vector<std::string>& options, const char* option)
{
    return std::ranges::count(options, option) == 1;
}
} // namespace

QCoro::Task<int> ModelCommands::runCheck(std::vector<std::string> arguments)
{
    const bool allowsMassDeletion = given(arguments, "--allow-mass-delete");
    if (arguments.size() != static_cast<std::size_t>(allowsMassDeletion))
        co_return usageError("");
    m_request = SyncRequest{.allowsMassDeletion = allowsMassDeletion};
    const FlowOutcome outcome = co_await check();
    co_return exitStatusOf(outcome);
}

QCoro::Task<int> ModelCommands::runSync(std::vector<std::string> arguments)
{
    const bool yes = given(arguments, "--yes");
    const bool notifies = given(arguments, "--notify");
    const bool allowsMassDeletion = given(arguments, "--allow-mass-delete");
    const bool copiesDamaged = given(arguments, "--copy-damaged");
    if (arguments.size()
        != static_cast<std::size_t>(yes) + static_cast<std::size_t>(notifies)
            + static_cast<std::size_t>(allowsMassDeletion) + static_cast<std::size_t>(copiesDamaged))
        co_return usageError("");
    m_request = SyncRequest{.allowsMassDeletion = allowsMassDeletion, .copiesDamagedSources = copiesDamaged};
    const FlowOutcome outcome = co_await synchronize(yes);
    if (notifies)
        notify(outcome);
    co_return exitStatusOf(outcome);
}

std::optional<FlowOutcome> ModelCommands::refusesCheck()
{
    if (m_model.canCheck())
        return std::nullopt;
    std::string reason;
    if (m_model.configuration().sourcePath.empty())
        reason = "Choose a source folder first: vellora-sync-cli source <folder>";
    else if (m_model.configuration().destination == DestinationProfile::defaultDestination())
        reason = "Choose a destination first: vellora-sync-cli destination <folder>";
    else
        reason = m_model.localRsyncStatusText();
    m_err << reason << '\n';
    return FlowOutcome{FlowOutcome::Kind::notStarted, "Check not started", reason};
}

QCoro::Task<FlowOutcome> ModelCommands::check()
{
    co_await m_model.refreshLocalRsyncStatus();
    if (auto refusal = refusesCheck())
        co_return *refusal;
    const FlowOutcome outcome = co_await runFlow([this] { m_model.startCheck(m_request); });
    if (outcome.kind != FlowOutcome::Kind::completed)
        co_return outcome;
    printSummary(summaryRows(m_model.preview().summary(), std::nullopt, SummaryWording::preview, plainCount,
        m_model.transferSize().bytesToWrite, m_model.keptVersionsNote(SummaryWording::preview)));
    for (const std::string& notice : previewNotices(m_model.lookAlikeNames(), m_model.onlineOnlyModifiedFileCount(),
             plainCount, static_cast<std::int64_t>(m_model.damagedSources().size())))
        m_out << notice << '\n';
    co_return outcome;
}

QCoro::Task<FlowOutcome> ModelCommands::synchronize(bool confirmed)
{
    const FlowOutcome checked = co_await check();
    if (checked.kind == FlowOutcome::Kind::notStarted)
        co_return FlowOutcome{FlowOutcome::Kind::notStarted, "Synchronization not started", checked.detail};
    if (checked.kind != FlowOutcome::Kind::completed)
        co_return checked;
    m_out << m_model.syncConfirmationMessage(m_request) << '\n';
    if (m_model.massDeletion()) {
        if (auto refusal = refusesMassDeletion(confirmed))
            co_return *refusal;
    } else if (!confirmed) {
        const std::string answer = m_ask("Start synchronization? [y/N] ", false);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            m_out << "Synchronization not started.\n";
            co_return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started", "It was not confirmed."};
        }
    }
    m_showsCounter = true;
    const FlowOutcome outcome = co_await runFlow([this] { m_model.startSynchronization(m_request); });
    m_showsCounter = false;
    if (outcome.kind == FlowOutcome::Kind::notStarted)
        co_return outcome;
    printSummary(summaryRows(m_model.syncCompletedSummary(), m_model.libraryIndexSyncSummary(),
        SummaryWording::completed, plainCount, std::nullopt, m_model.keptVersionsNote(SummaryWording::completed)));
    // The summary follows the log, so what went wrong is said again as the last line.
    if (outcome.kind == FlowOutcome::Kind::failed)
        m_out << outcome.detail << '\n';
    else if (outcome.kind == FlowOutcome::Kind::completedWithSomethingLeft)
        m_out << outcome.title << ": " << outcome.detail << '\n';
    printRestoreCommand();
    co_return outcome;
}

std::optional<FlowOutcome> ModelCommands::refusesMassDeletion(bool confirmed)
{
    if (m_request.allowsMassDeletion)
        return std::nullopt;
    const std::string warning = m_model.massDeletion()->warning();
    if (confirmed) {
        m_err << "Synchronization not started: " << warning << " To allow it, run again with --allow-mass-delete.\n";
        return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started",
            warning + " To allow it, run: vellora-sync-cli sync --allow-mass-delete"};
    }
    if (m_ask("Type \"delete\" to start this synchronization: ", false) != "delete") {
        m_out << "Synchronization not started.\n";
        return FlowOutcome{FlowOutcome::Kind::declined, "Synchronization not started", warning};
    }
    m_request.allowsMassDeletion = true;
    return std::nullopt;
}

} // namespace vellora::cli
