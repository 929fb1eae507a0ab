#include "MirrorCounter.h"

#include "engine/RsyncItem.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/RsyncTransferProgress.h"

#include <algorithm>
#include <cmath>

namespace vellora {

MirrorCounter::MirrorCounter(const SyncPreview& carriedOut, const TransferSize& sizes)
    : m_tracker(carriedOut)
    , m_sizes(sizes)
    , m_timeLeft(m_tracker.expectedFileCount(), sizes.bytesToWrite)
{
}

bool MirrorCounter::count(std::vector<std::string>& lines, double seconds)
{
    bool counted = false;
    // rsync's running total moves the bytes inside a large file; it is not a line of the log.
    std::erase_if(lines, [&](const std::string& line) {
        const auto transferred = RsyncTransferProgress::transferredBytes(line);
        if (transferred && *transferred > m_transferredBytes) {
            m_transferredBytes = *transferred;
            counted = true;
        }
        return transferred.has_value();
    });
    for (std::string& line : lines) {
        const auto item = RsyncItem::read(line, RsyncItem::Format::completed);
        if (!item)
            continue;
        if (m_tracker.record(item->path)) {
            counted = true;
            if (const auto size = m_sizes.fileBytes.find(std::string(item->path)); size != m_sizes.fileBytes.end())
                m_completedBytes += size->second;
        }
        const SyncSummary deletionsBefore = m_deletions;
        RsyncPreviewParser::countDeletion(*item, m_deletions);
        counted = counted || m_deletions != deletionsBefore;
        // The log shows the item without its byte count, which ends the line.
        line.resize(item->displayLine.size());
    }
    if (counted)
        m_timeLeft.record(seconds, m_tracker.completedFileCount(), bytesSoFar());
    return counted;
}

void MirrorCounter::markAllCompleted()
{
    m_tracker.markAllCompleted();
    m_allCompleted = true;
}

std::int64_t MirrorCounter::bytesSoFar() const
{
    const std::int64_t bytes = std::max(m_completedBytes, m_transferredBytes);
    return m_sizes.bytesToWrite > 0 ? std::min(bytes, m_sizes.bytesToWrite) : bytes;
}

// Deletions are counted as the mirror made them, never as the check announced them: a source
// that changed since the check must not hide what was really deleted.
MirrorProgress MirrorCounter::progress(double seconds) const
{
    SyncSummary summary = m_tracker.completedSummary();
    summary.deletedFiles = m_deletions.deletedFiles;
    summary.deletedFolders = m_deletions.deletedFolders;
    summary.systemCleanup = m_deletions.systemCleanup;
    MirrorProgress progress{.completedSummary = summary,
        .completedFileCount = m_tracker.completedFileCount(),
        .totalFileCount = m_tracker.expectedFileCount(),
        .completedBytes = bytesSoFar(),
        .totalBytes = m_sizes.bytesToWrite};
    if (progress.totalFileCount >= 1) {
        // Weighed by bytes as well as files, so a few large files move the bar as far as they take.
        progress.fraction = m_allCompleted ? 1.0 : m_timeLeft.progress();
        if (!m_allCompleted)
            if (const auto left = m_timeLeft.secondsLeft(seconds))
                progress.secondsLeft = std::llround(*left);
    }
    return progress;
}

} // namespace vellora
