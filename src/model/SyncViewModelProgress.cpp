// The progress sheet's lines and counters, and the events of the running run that fill them,
// applied on the main thread.
#include "SyncViewModel.h"

namespace vellora {

// Both beginFlow and resetCheckResults come through here, so neither a new run nor a new
// destination starts with the counters of the last one.
void SyncViewModel::resetSyncProgress()
{
    setMirrorProgress(MirrorProgress{});
    assign(m_libraryIndexSyncSummary, LibraryIndexSyncSummary{}, Field::libraryIndexSyncSummary);
    assign(m_syncProgress, std::optional<double>(), Field::syncProgress);
    m_damagedSourcesKept.clear();
}

void SyncViewModel::setMirrorProgress(const MirrorProgress& progress)
{
    // The new state is stored before the first signal, so a slot that reads several counters sees
    // them all from the same moment. Going from 3 of 10 files to 4 of 10 announces the completed
    // count but not the total.
    const MirrorProgress before = std::exchange(m_mirrorProgress, progress);
    if (before.completedSummary != progress.completedSummary)
        emit fieldChanged(Field::syncCompletedSummary);
    if (before.completedFileCount != progress.completedFileCount)
        emit fieldChanged(Field::syncCompletedFileCount);
    if (before.totalFileCount != progress.totalFileCount)
        emit fieldChanged(Field::syncTotalFileCount);
    if (before.secondsLeft != progress.secondsLeft)
        emit fieldChanged(Field::syncTimeLeft);
}

void SyncViewModel::replaceProgressLines(ProgressLines lines)
{
    m_progressLines = std::move(lines);
    emit progressLinesReplaced();
    emit fieldChanged(Field::progressLines);
}

void SyncViewModel::appendProgressLine(std::string line)
{
    appendProgressLines({std::move(line)});
}

void SyncViewModel::appendProgressLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    // The index of the first new row. With 5 lines present and a batch that splits into 3, the
    // signal carries 5 and 3, so the count comes from the list and not from the batch.
    const auto first = static_cast<qsizetype>(m_progressLines.size());
    for (const std::string& line : lines) {
        // A message that lists things (names a drive cannot store) reads as lines in the log too.
        std::size_t start = 0;
        // "a\nb" gives "a", moves start to 2 and leaves "b" for the push after the loop. A line
        // break at the end therefore adds an empty line.
        for (std::size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n', start)) {
            m_progressLines.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        m_progressLines.push_back(start == 0 ? line : line.substr(start));
    }
    emit progressLinesAppended(first, static_cast<qsizetype>(m_progressLines.size()) - first);
    emit fieldChanged(Field::progressLines);
}

void SyncViewModel::statusChanged(const std::string& status)
{
    // Once Stop is pressed the title says so, until the run's outcome replaces it.
    if (!m_activeRun || !m_activeRun->stop_requested())
        setProgressTitle(status);
}

void SyncViewModel::logged(const std::vector<std::string>& lines)
{
    appendProgressLines(lines);
}

void SyncViewModel::stepStarted(SyncStage stage)
{
    setSyncPhase(stage);
}

// The run reports both ends here, and a missing info means that the check of that end failed.
void SyncViewModel::rsyncChecked(
    RsyncEnd end, const std::optional<RsyncVersionInfo>& info, const std::optional<std::string>& failure)
{
    if (end == RsyncEnd::local) {
        assign(m_localRsyncStatus, info ? LocalRsyncStatus::judging(*info) : LocalRsyncStatus::unavailable(),
            Field::localRsyncStatus);
        return;
    }
    // The server's answer counts only while the request made for this run is still the latest and
    // its destination is still selected. Otherwise it would overwrite the status of another
    // server.
    if (!m_runRemoteRequest || !isCurrentRemoteRequest(*m_runRemoteRequest, m_runDestination.id))
        return;
    assign(m_remoteRsyncStatus,
        info ? RemoteRsyncStatus::available(m_runDestination.name, *info)
             : RemoteRsyncStatus::failed(m_runDestination.name, failure.value_or("")),
        Field::remoteRsyncStatus);
}

void SyncViewModel::destinationFileSystemFound(const FileSystemType& fileSystem)
{
    // The user may have selected another destination while the run worked; its file system must
    // not be shown for that one.
    if (m_runDestination.kind == DestinationKind::remote && m_runDestination.id == configuration().destination.id)
        m_remoteFileSystem = fileSystem;
}

void SyncViewModel::mirrorProgressed(const MirrorProgress& progress)
{
    setMirrorProgress(progress);
    assign(m_syncProgress, progress.fraction, Field::syncProgress);
}

void SyncViewModel::comparisonProgressed(std::optional<double> fraction)
{
    // An empty fraction is passed on as it is, which leaves the progress without a value instead
    // of at zero.
    assign(m_syncProgress, fraction, Field::syncProgress);
}

void SyncViewModel::indexStepsChanged(const LibraryIndexSyncSummary& summary)
{
    assign(m_libraryIndexSyncSummary, summary, Field::libraryIndexSyncSummary);
}

void SyncViewModel::historyUpdated(const SettingsSave& save, const SyncHistory& history)
{
    // The save result arrives as an argument and is handed back untouched: the session only takes
    // over the history, and nothing is written a second time by this lambda.
    changeSettings([&](SettingsSession& settings) {
        settings.takeHistory(history);
        return save;
    });
    reportSave(save);
}

} // namespace vellora
