#pragma once

#include "CheckResult.h"
#include "DamagedFiles.h"
#include "LibraryIndexSyncSummary.h"
#include "MirrorCounter.h"
#include "RunContext.h"
#include "SyncRequest.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// A synchronization of what a check found: the rsync checks, the index generated, the
/// destination's previous index removed, the mirror with exactly the check's deletions, the new
/// index published, and a verification with its slice of the comparison by content.
class SyncRun : public Run {
public:
    struct Result {
        /// How it ended: completed on.
        SyncStage ending = SyncStage::synchronizationFailed;
        FlowOutcome outcome;
        MirrorProgress progress;
        LibraryIndexSyncSummary indexSummary;
        /// The source files that look damaged, whose copies at the destination it kept.
        std::vector<DamagedFile> damagedSourcesKept;
        /// Where it kept what it deleted or replaced, relative to the destination.
        std::optional<std::string> keptVersionsFolder;
    };

    SyncRun(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events,
        std::shared_ptr<const CheckResult> check, SyncRequest request);

    /// How far the mirror has come.
    MirrorProgress progress() const;

    /// Runs it to its end, blocking; every failure or stop ends in the result.
    Result run();

private:
    /// Up to and with the publication of the new index.
    void synchronize(Result& result);
    /// Scans the library into its index, logging what it left out.
    LocalLibraryManifestGenerationSummary generateIndex();
    /// Whether the source changed since the check in a way the confirmed deletions do not cover;
    /// throws SourceChangedSinceCheck when it did.
    void requireConfirmedDeletions();
    void mirror(Result& result);
    void verify(Result& result);
    /// The synchronization's slice of the rolling verification: the files whose source looks
    /// damaged, whose copies it kept.
    std::vector<DamagedFile> verifyScrubSlice();
    void changeIndexSteps(Result& result, const std::function<void(LibraryIndexSyncSummary&)>& change);
    void startStep(SyncStage step, const std::string& status);
    /// How a failure or stop in the synchronization (or in its verification) ends it.
    void endEarly(Result& result, const std::exception_ptr& failure, bool duringVerification);
    /// The outcome of a run that ended as `result.ending` says.
    FlowOutcome outcomeOf(const Result& result) const;
    double secondsIntoMirror() const;

    std::shared_ptr<const CheckResult> m_check;
    SyncRequest m_request;
    mutable std::mutex m_counterLock;
    MirrorCounter m_counter;
    std::chrono::steady_clock::time_point m_mirrorStart;
};

} // namespace vellora
