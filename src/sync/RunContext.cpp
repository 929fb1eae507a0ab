/*
 * Holds together what a run shares: it wires one stop into the engine, reads and records the
 * destination's history, and words an early end. The configuration lives in the engine alone, and
 * the history is found by a key made from its destination.
 */
#include "RunContext.h"

#include "FlowError.h"
#include "RunTexts.h"
#include "config/SettingsUpdate.h"
#include "platform/Cancelled.h"

namespace vellora {

// The engine is built from m_services and m_stop, so both must stay declared before it in the
// class: members are initialized in declaration order.
RunContext::RunContext(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events)
    : m_services(std::move(services))
    , m_engine(std::move(configuration), m_services.rsyncExecutable, m_services.rsyncVersionRecord, m_stop.get_token())
    , m_report(std::move(events))
{
    m_engine.shareOneConnection();
}

void RunContext::throwIfStopped() const
{
    if (isStopped())
        throw Cancelled();
}

DestinationHistory RunContext::destinationHistory() const
{
    // Loaded anew at each call; a destination with no entry yet gives an empty history, not an
    // error.
    const SyncHistory history = m_services.syncHistoryStore.load();
    const auto found = history.find(historyKey(configuration().destination));
    return found == history.end() ? DestinationHistory{} : found->second;
}

void RunContext::updateDestinationHistory(const std::function<void(DestinationHistory&)>& change)
{
    const std::string key = historyKey(configuration().destination);
    // The index operator creates an empty entry on a destination's first run, so the change always
    // has one to work on.
    const auto updated = updateSettings<SyncHistoryStore, SyncHistory>(
        m_services.syncHistoryStore, [&](SyncHistory& stored) { change(stored[key]); });
    m_report.with([&updated](RunEvents& events) { events.historyUpdated(updated.first, updated.second); });
}

FlowOutcome RunContext::endEarly(const std::string& flow, const std::exception_ptr& failure)
{
    const FlowError error = FlowError::from(failure);
    const FlowOutcome outcome = error.isCancellation
        ? FlowOutcome::stoppedAs(RunTexts::stoppedTitle(flow))
        : FlowOutcome{FlowOutcome::Kind::failed, RunTexts::failedTitle(flow), error.message};
    // A stop logs its own sentence, not the exception's message.
    m_report.log(error.isCancellation ? RunTexts::stoppedByUser(flow) : error.message);
    m_report.status(outcome.title);
    return outcome;
}

} // namespace vellora
