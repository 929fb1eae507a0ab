#pragma once

#include "RunEvents.h"
#include "engine/RsyncProgressTracker.h"
#include "engine/SyncPreview.h"
#include "engine/TimeLeftEstimator.h"
#include "engine/TransferSize.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

/// Counts a real mirror's lines as rsync prints them: the items finished against those the
/// check announced, the bytes they and the file in progress take, the deletions really made,
/// and the time left.
class MirrorCounter {
public:
    /// `carriedOut`: what the mirror is to do; `sizes`: its files' bytes.
    MirrorCounter(const SyncPreview& carriedOut, const TransferSize& sizes);

    /// Counts `lines`, `seconds` into the mirror, and leaves in them what the log shows:
    /// finished items without their byte count, and no progress figures. Whether the progress
    /// moved.
    bool count(std::vector<std::string>& lines, double seconds);

    /// Marks everything expected as finished.
    void markAllCompleted();

    /// How far it has come, `seconds` into the mirror.
    MirrorProgress progress(double seconds) const;

private:
    /// What the mirror has written so far: the files done, or rsync's total where it is ahead.
    std::int64_t bytesSoFar() const;

    RsyncProgressTracker m_tracker;
    const TransferSize& m_sizes;
    TimeLeftEstimator m_timeLeft;
    /// What the mirror really deleted, from its own lines.
    SyncSummary m_deletions;
    std::int64_t m_completedBytes = 0;
    /// rsync's own running total, inside the file being copied.
    std::int64_t m_transferredBytes = 0;
    bool m_allCompleted = false;
};

} // namespace vellora
