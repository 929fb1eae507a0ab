// The progress sheet's lines and counters: rsync's lines reach them in batches from a buffer
// the engine's threads fill.
#include "RsyncLineBuffer.h"
#include "SyncViewModel.h"
#include "engine/RsyncCompletedItemParser.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/RsyncTransferProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vellora {

void SyncViewModel::resetSyncProgress()
{
    m_progressTracker = RsyncProgressTracker(SyncPreview{});
    assign(m_syncCompletedFileCount, std::int64_t{0}, Field::syncCompletedFileCount);
    assign(m_syncTotalFileCount, std::int64_t{0}, Field::syncTotalFileCount);
    assign(m_syncCompletedSummary, SyncSummary{}, Field::syncCompletedSummary);
    assign(m_libraryIndexSyncSummary, LibraryIndexSyncSummary{}, Field::libraryIndexSyncSummary);
    assign(m_syncProgress, std::optional<double>(), Field::syncProgress);
    m_damagedSourcesKept.clear();
}

void SyncViewModel::replaceProgressLines(ProgressLines lines)
{
    m_progressLines = std::move(lines);
    emit progressLinesReplaced();
    emit fieldChanged(Field::progressLines);
}

void SyncViewModel::appendProgressLine(std::string line)
{
    // A message that lists things (names a drive cannot store) reads as lines in the log too.
    const auto first = static_cast<qsizetype>(m_progressLines.size());
    std::size_t start = 0;
    for (std::size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n', start)) {
        m_progressLines.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    m_progressLines.push_back(start == 0 ? std::move(line) : line.substr(start));
    emit progressLinesAppended(first, static_cast<qsizetype>(m_progressLines.size()) - first);
    emit fieldChanged(Field::progressLines);
}

void SyncViewModel::appendProgressLines(std::vector<std::string> lines, bool tracksCompletedItems)
{
    if (lines.empty())
        return;
    if (tracksCompletedItems && m_syncPhase == SyncOperationPhase::synchronizing) {
        bool counted = false;
        // rsync's running total moves the bytes inside a large file; it is not a line of the log.
        std::erase_if(lines, [&](const std::string& line) {
            const auto transferred = RsyncTransferProgress::transferredBytes(line);
            if (transferred && *transferred > m_syncTransferredBytes) {
                m_syncTransferredBytes = *transferred;
                counted = true;
            }
            return transferred.has_value();
        });
        const TransferSize& sizes = transferSize();
        for (std::string& line : lines) {
            auto record = RsyncCompletedItemParser::parse(line);
            if (!record)
                continue;
            if (m_progressTracker.record(record->path)) {
                counted = true;
                if (const auto size = sizes.fileBytes.find(record->path); size != sizes.fileBytes.end())
                    m_syncCompletedBytes += size->second;
            }
            const SyncSummary deletionsBefore = m_mirrorDeletions;
            RsyncPreviewParser::countDeletion(record->displayLine, m_mirrorDeletions);
            counted = counted || m_mirrorDeletions != deletionsBefore;
            line = std::move(record->displayLine);
        }
        if (counted)
            publishTrackerProgress();
    }
    const auto first = static_cast<qsizetype>(m_progressLines.size());
    m_progressLines.insert(
        m_progressLines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    emit progressLinesAppended(first, static_cast<qsizetype>(lines.size()));
    emit fieldChanged(Field::progressLines);
}

// One update per batch rather than per item: the window redraws once for each.
void SyncViewModel::publishTrackerProgress()
{
    publishCompletedSummary();
    assign(m_syncCompletedFileCount, m_progressTracker.completedFileCount(), Field::syncCompletedFileCount);
    m_timeLeft.record(secondsIntoMirror(), m_syncCompletedFileCount, syncBytesSoFar());
    // Weighed by bytes as well as files, so a few large files move the bar as far as they take.
    assign(m_syncProgress, m_progressTracker.progress() ? std::optional(m_timeLeft.progress()) : std::nullopt,
        Field::syncProgress);
}

std::int64_t SyncViewModel::syncBytesSoFar() const
{
    const std::int64_t bytes = std::max(m_syncCompletedBytes, m_syncTransferredBytes);
    return transferSize().bytesToWrite > 0 ? std::min(bytes, transferSize().bytesToWrite) : bytes;
}

double SyncViewModel::secondsIntoMirror() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_mirrorStart).count();
}

void SyncViewModel::publishTimeLeft()
{
    std::optional<std::int64_t> seconds;
    if (m_syncPhase == SyncOperationPhase::synchronizing)
        if (const auto left = m_timeLeft.secondsLeft(secondsIntoMirror()))
            seconds = std::llround(*left);
    assign(m_syncSecondsLeft, seconds, Field::syncTimeLeft);
}

// Deletions are counted as the mirror made them, never as the check announced them: a source
// that changed since the check must not hide what was really deleted.
void SyncViewModel::publishCompletedSummary()
{
    SyncSummary summary = m_progressTracker.completedSummary();
    summary.deletedFiles = m_mirrorDeletions.deletedFiles;
    summary.deletedFolders = m_mirrorDeletions.deletedFolders;
    summary.systemCleanup = m_mirrorDeletions.systemCleanup;
    assign(m_syncCompletedSummary, summary, Field::syncCompletedSummary);
}

void SyncViewModel::startLineFlushLoop(std::shared_ptr<RsyncLineBuffer> buffer, bool tracksCompletedItems)
{
    m_lineFlushTimer.disconnect(this);
    connect(&m_lineFlushTimer, &QTimer::timeout, this, [this, buffer = std::move(buffer), tracksCompletedItems] {
        appendProgressLines(buffer->drain(), tracksCompletedItems);
        if (tracksCompletedItems)
            publishTimeLeft();
    });
    m_lineFlushTimer.start();
}

void SyncViewModel::cancelLineFlushLoop()
{
    m_lineFlushTimer.stop();
    m_lineFlushTimer.disconnect(this);
}

void SyncViewModel::takeBuffer(RsyncLineBuffer& buffer, bool tracksCompletedItems)
{
    appendProgressLines(buffer.drain(), tracksCompletedItems);
}

} // namespace vellora
