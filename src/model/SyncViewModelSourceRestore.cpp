// Restoring from the destination: library files whose audio looks damaged replaced by their
// whole copies there.
#include "BackgroundWork.h"
#include "RsyncLineBuffer.h"
#include "SourceRestore.h"
#include "SyncViewModel.h"
#include "engine/EngineFolders.h"
#include "engine/SyncEngineError.h"
#include "platform/desktop/Trash.h"

#include <algorithm>

namespace vellora {

// Checks every path before anything starts: one that does not stay below the library refuses the
// whole request, and the first such path is named. An empty list is refused too, without a message
// set here.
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
    if (auto run
        = beginFlow("Restore", RunLocks::Claim::destinationAndSource, m_isRestoringSources, Field::isRestoringSources))
        runRestoreFromDestination(std::move(run->first), std::move(run->second), std::move(paths));
}

// Fetches the copies into a temporary folder, puts them in place from there and reports the
// result. Engine and buffer come from beginFlow; finishFlow ends what that began.
QCoro::Task<> SyncViewModel::runRestoreFromDestination(
    std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer, std::vector<std::string> paths)
{
    std::exception_ptr failure;
    try {
        co_await prepareRuns(engine);
        setProgressTitle("Restoring from the destination\u2026");
        appendProgressLine("\u2014 Restoring from the destination \u2014");
        // The time is read once, before the background work starts, so every file moved to the
        // trash in this run gets the same one.
        auto restore = [engine, paths, now = static_cast<std::time_t>(m_services.clock())] {
            const std::filesystem::path library = withRealFolderPaths(engine->configuration()).sourcePath;
            // On the library's drive, so that each copy is renamed into place, never copied twice.
            const EmptyTemporaryFolder fetched(library);
            // The temporary folder must outlive carryOut, which takes the fetched files from it,
            // so both steps share this one lambda.
            const auto files = engine->fetchLibraryCopies(paths, fetched.path());
            // The engine's cancel state is handed over as a callback, so carryOut can notice a
            // stop between its steps. The old files go to the trash through the second callback.
            auto restored = SourceRestore::carryOut(
                files, fetched.path(), library, [&engine] { return engine->isCancelled(); },
                [now](const std::filesystem::path& file) { return Trash::moveToTrash(file, now); });
            // No result means the restore was stopped. Throwing turns that into an exception,
            // which reaches reportFlowFailure like any other ending that is not a success.
            if (!restored)
                throw SyncEngineError(SyncEngineError::Cancelled{});
            return *restored;
        };
        const SourceRestore restored = co_await inBackground(QPointer<QObject>(this), std::move(restore));
        for (std::string line : restored.logLines())
            appendProgressLine(std::move(line));
        m_outcome = FlowOutcome{
            restored.leavesSomething() ? FlowOutcome::Kind::completedWithSomethingLeft : FlowOutcome::Kind::completed,
            restored.title(), restored.detail()};
        appendProgressLine(restored.detail());
        setProgressTitle(restored.title());
    } catch (const ViewModelGone&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportFlowFailure(failure, "Restore", *buffer);
    // Reached after success and failure alike, and after the failure report, which still needs the
    // buffer. Only a vanished view model skips it.
    finishFlow(m_isRestoringSources, Field::isRestoringSources, *buffer);
}

} // namespace vellora
