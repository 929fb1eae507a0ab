// Restoring from the destination: library files whose audio looks damaged replaced by their
// whole copies there.
#include "SyncViewModelRuns.h"
#include "engine/EngineFolders.h"

#include <algorithm>

namespace vellora {

void SyncViewModel::startRestoreFromDestination(std::vector<std::string> paths)
{
    const auto outside = std::ranges::find_if_not(paths, staysBelow);
    if (paths.empty() || outside != paths.end()) {
        if (outside != paths.end())
            setErrorMessage("Not a file in the library: " + *outside);
        refuseToStart("Restore");
        return;
    }
    // It writes into the library, and reads the copies the destination holds.
    if (beginFlow("Restore", RunLocks::Claim::destinationAndSource, m_isRestoringSources, Field::isRestoringSources))
        runRestoreFromDestination(std::make_shared<RestoreRun>(
            configuration(), runServices(), beginRun("Checking rsync requirements\u2026"), std::move(paths)));
}

QCoro::Task<> SyncViewModel::runRestoreFromDestination(std::shared_ptr<RestoreRun> run)
{
    auto running = awaitRun(std::move(run));
    auto outcome = co_await std::move(running);
    if (!outcome)
        co_return;
    takeOutcome(*outcome);
    finishRun(m_isRestoringSources, Field::isRestoringSources);
}

} // namespace vellora
