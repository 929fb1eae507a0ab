#include "SyncViewModelRuns.h"
#include "sync/RunTexts.h"

#include <memory>
#include <utility>

namespace vellora {

const CheckResult& SyncViewModel::checkResult() const
{
    static const CheckResult none;
    return m_check ? *m_check : none;
}

void SyncViewModel::setCheckResult(std::shared_ptr<const CheckResult> result)
{
    const bool hadChecked = hasChecked();
    const std::int64_t previousOnlineOnlyCount = onlineOnlyModifiedFileCount();
    m_check = std::move(result);
    if (hadChecked || hasChecked())
        emit fieldChanged(Field::preview);
    if (onlineOnlyModifiedFileCount() != previousOnlineOnlyCount)
        emit fieldChanged(Field::onlineOnlyModifiedFileCount);
    if (hasChecked() != hadChecked)
        emit fieldChanged(Field::hasChecked);
}

void SyncViewModel::resetCheckResults()
{
    setCheckResult(nullptr);
    setErrorMessage(std::nullopt);
    // It was about the destination or source shown before.
    setRowFailure(&RowFailures::synchronization, std::nullopt);
    resetSyncProgress();
    setSyncPhase(SyncOperationPhase::idle);
}

void SyncViewModel::startCheck(const SyncRequest& request)
{
    if (beginFlow("Check", RunLocks::Claim::destination, m_isChecking, Field::isChecking))
        runCheck(std::make_shared<CheckRun>(
            configuration(), runServices(), beginRun("Checking rsync requirements\u2026"), request));
}

QCoro::Task<> SyncViewModel::runCheck(std::shared_ptr<CheckRun> run)
{
    auto running = awaitRun(std::move(run));
    auto result = co_await std::move(running);
    if (!result)
        co_return;
    FlowOutcome outcome = std::move(result->outcome);
    // A stop that came as the check ended still wins: offered anyway, the check would let "sync"
    // go on to synchronize after the user stopped it.
    if (result->check && m_activeRun->stop_requested()) {
        outcome = FlowOutcome::stoppedAs("Check stopped");
        appendProgressLine(RunTexts::stoppedByUser("Check"));
    } else if (result->check) {
        // A pairing or another process may have switched the folders meanwhile: this preview
        // would be offered for a destination it never looked at.
        const SyncConfiguration& checked = result->check->configuration;
        if (configuration().destination.id != checked.destination.id
            || configuration().sourcePath != checked.sourcePath) {
            outcome = {FlowOutcome::Kind::failed, "Check failed",
                "The source or the destination changed while the check ran. Check again."};
            appendProgressLine(outcome.detail);
        } else {
            setCheckResult(std::move(result->check));
        }
    }
    takeOutcome(outcome);
    finishRun(m_isChecking, Field::isChecking);
}

bool SyncViewModel::beginFlow(const std::string& flow, RunLocks::Claim claim, bool& running, Field field)
{
    m_outcome.reset();
    if (!canCheck() || refusesConfiguration() || refusesConcurrentRun(claim)) {
        refuseToStart(flow);
        return false;
    }
    assign(running, true, field);
    setErrorMessage(std::nullopt);
    setCheckResult(nullptr);
    resetSyncProgress();
    setSyncPhase(SyncOperationPhase::idle);
    return true;
}

} // namespace vellora
