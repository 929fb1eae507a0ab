/*
 * Runs a contents verification in two layers: the public entry point turns whatever is thrown into
 * a result, and the inner one carries out the steps in order. rsync's content preview yields the
 * differing files, which are judged, and the repair works from those findings. While the preview
 * blocks the calling thread, a second thread reports progress, sharing one flag guarded by a
 * mutex.
 */
#include "VerifyRun.h"

#include "ContentsComparison.h"
#include "DestinationSettings.h"
#include "KeptVersionsSteps.h"
#include "RunPreparation.h"
#include "RunTexts.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/TimeLeftEstimator.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vellora {

VerifyRun::VerifyRun(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events)
    : Run(std::move(configuration), std::move(services), std::move(events))
{
}

VerifyRun::Result VerifyRun::run()
{
    m_context.report().status(RunTexts::checkingRsync);
    try {
        return verify();
    } catch (...) {
        // The list of damaged sources is returned empty here, even if the files had already been
        // judged when the exception came.
        return {m_context.endEarly("Verification", std::current_exception()), {}};
    }
}

VerifyRun::Result VerifyRun::verify()
{
    SyncEngine& engine = m_context.engine();
    prepareRun(m_context);
    m_context.report().status(RunTexts::comparingContents);
    m_context.report().log(RunTexts::heading("Comparing contents"));
    const SourceContents source = listSource(m_context, true);
    engine.compareContents();
    // Both ends are read here for a destination on this computer; a server reads its own.
    const std::int64_t bytesToRead = source.mirroredByteCount * (engine.localDestinationFolder() ? 2 : 1);
    SyncPreview differences;
    // The preview blocks until rsync ends, so its progress is told from another thread. With 3 GB
    // mirrored, the total is 6 GB for a local destination and 3 GB for a server.
    tellingComparisonProgress(bytesToRead, [&] {
        differences = RsyncPreviewParser::parse(engine.runRsync(RsyncRun::preview(), m_context.report().rsyncLines()));
    });
    // Modified files are judged below, so only the other differences count as left: of 12 files
    // with 5 modified, 7 are logged.
    if (const std::int64_t pending = differences.summary().fileCount() - differences.summary().modifiedFiles;
        pending > 0)
        m_context.report().log(RunTexts::changesLeft(pending));

    const ContentFindings findings = judgeDifferingFiles(m_context, differences.modifiedFiles);
    if (!findings.filesToCopy().empty())
        prepareKeptVersions(m_context, keptVersionDaysOf(m_context.configuration().destination));
    repairCopies(m_context, findings);

    // What is not at the destination yet was not verified there.
    const std::int64_t comparedFileCount
        = source.mirroredFileCount - static_cast<std::int64_t>(differences.newFiles.size());
    // Reached only when nothing above threw, so a stopped or failed run leaves the last recorded
    // verification as it was. With 1000 mirrored files and 20 new ones, 980 are recorded.
    m_context.updateDestinationHistory([&](DestinationHistory& history) {
        history.lastContentsVerification = ContentsVerification{m_context.now(), comparedFileCount};
    });
    const std::string detail = findings.detail(comparedFileCount, m_context.configuration().destination.rsyncTarget());
    m_context.report().log(detail);
    m_context.report().status(findings.title());
    return {FlowOutcome{findings.leavesSomething() ? FlowOutcome::Kind::completedWithSomethingLeft
                                                   : FlowOutcome::Kind::completed,
                findings.title(), detail},
        findings.damagedSources};
}

void VerifyRun::tellingComparisonProgress(std::int64_t bytesToRead, const std::function<void()>& compare)
{
    // The thread uses these by reference, so they are declared before it and outlive it.
    std::mutex lock;
    std::condition_variable compared;
    bool done = false;
    std::jthread teller([&] {
        if (bytesToRead == 0)
            return;
        TimeLeftEstimator timeLeft(0, bytesToRead);
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock guard(lock);
        // A timeout returns false and tells one round; setting `done` ends the wait at once. A
        // comparison shorter than one interval tells no progress.
        while (!compared.wait_for(guard, progressInterval, [&] { return done; })) {
            // Capped at the total, so 1050 bytes read of 1000 count as 1000.
            const std::int64_t read = std::min(m_context.engine().bytesReadByRunningChild(), bytesToRead);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            timeLeft.record(seconds, 0, read);
            const auto left = timeLeft.secondsLeft(seconds);
            const std::string status = RunTexts::comparingContentsSoFar(
                timeLeft.progress(), left ? std::optional(std::llround(*left)) : std::nullopt);
            m_context.report().with([&](RunEvents& events) {
                events.comparisonProgressed(timeLeft.progress());
                events.statusChanged(status);
            });
        }
    });
    // The flag is set under the lock so that the wake-up can't slip in between the thread's check
    // and its sleep. Joining before the progress is cleared keeps a late round from showing it
    // again.
    const auto finish = [&] {
        {
            const std::lock_guard guard(lock);
            done = true;
        }
        compared.notify_all();
        teller.join();
        m_context.report().with([](RunEvents& events) { events.comparisonProgressed(std::nullopt); });
    };
    try {
        compare();
    } catch (...) {
        // Without this, the thread's destructor would join a loop that nobody told to end, and
        // wait forever.
        finish();
        throw;
    }
    finish();
}

} // namespace vellora
