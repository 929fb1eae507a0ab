/*
 * Starts a synchronization from an earlier check and publishes how it ended. startSynchronization
 * passes a chain of refusals before it sets any running state, then hands a SyncRun built on that
 * check to runSynchronization. That coroutine awaits the run, moves its result into the model and
 * calls finishRun last. The keep-awake activity taken at the start stays in m_sleepActivity until
 * the result is in.
 */
#include "SyncViewModelRuns.h"

namespace vellora {

namespace {
constexpr const char* kKeepAwakeReason = "Vellora Sync is synchronizing the music library.";
} // namespace

void SyncViewModel::startSynchronization(const SyncRequest& request)
{
    // Cleared before the checks, so that a refused start does not leave the previous run's outcome
    // standing.
    m_outcome.reset();
    // m_check is dereferenced below without a test of its own, so canStartSynchronization has to
    // refuse when there is no check.
    if (!canStartSynchronization() || refusesConfiguration()) {
        refuseToStart("Synchronization");
        return;
    }
    // The settings watchers drop a check whose folders changed; this holds even when they
    // have not heard of the change yet.
    if (!m_check->describes(configuration())) {
        setErrorMessage("The source or the destination changed since the check. Check again.");
        refuseToStart("Synchronization");
        return;
    }
    // The consent travels with the request, so a confirmation given for one start does not carry
    // over to the next.
    if (m_check->massDeletion && !request.allowsMassDeletion) {
        setErrorMessage(m_check->massDeletion->warning() + " It needs your explicit confirmation.");
        refuseToStart("Synchronization");
        return;
    }
    if (refusesConcurrentRun(RunLocks::Claim::destinationAndSource)) {
        refuseToStart("Synchronization");
        return;
    }
    assign(m_isSyncing, true, Field::isSyncing);
    setRowFailure(&RowFailures::synchronization, std::nullopt);
    m_keptVersionsFolder.reset();
    auto run = std::make_shared<SyncRun>(
        configuration(), runServices(), beginRun("Checking rsync requirements\u2026"), m_check, request);
    // Shows the run's own starting progress in place of the last run's figures; the run is moved
    // away further down, so this comes first.
    setMirrorProgress(run->progress());
    assign(m_syncProgress, run->progress().fraction, Field::syncProgress);
    assign(m_libraryIndexSyncSummary, LibraryIndexSyncSummary{}, Field::libraryIndexSyncSummary);
    setSyncPhase(SyncOperationPhase::preparing);
    setErrorMessage(std::nullopt);
    // An activity still held is reused, and without a beginKeepAwake service the synchronization
    // runs all the same.
    if (!m_sleepActivity && m_services.beginKeepAwake)
        m_sleepActivity = m_services.beginKeepAwake(kKeepAwakeReason);
    runSynchronization(std::move(run));
}

QCoro::Task<> SyncViewModel::runSynchronization(std::shared_ptr<SyncRun> run)
{
    auto running = awaitRun(std::move(run));
    auto result = co_await std::move(running);
    if (!result)
        co_return;
    m_damagedSourcesKept = std::move(result->damagedSourcesKept);
    m_keptVersionsFolder = std::move(result->keptVersionsFolder);
    setSyncPhase(result->ending);
    // A failure shows in the general message and at its row, a stop clears the message, and other
    // endings leave it as it is.
    if (result->outcome.kind == FlowOutcome::Kind::failed) {
        setErrorMessage(result->outcome.detail);
        setRowFailure(&RowFailures::synchronization, result->outcome.detail);
    } else if (result->outcome.kind == FlowOutcome::Kind::stopped) {
        setErrorMessage(std::nullopt);
    }
    // Reads the title before the next line moves the outcome away.
    setProgressTitle(result->outcome.title);
    m_outcome = std::move(result->outcome);
    m_sleepActivity.reset();
    finishRun(m_isSyncing, Field::isSyncing);
}

} // namespace vellora
