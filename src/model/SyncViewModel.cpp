#include "SyncViewModel.h"

#include "RsyncLineBuffer.h"
#include "SyncViewModelTexts.h"
#include "config/DestinationTitle.h"
#include "engine/RsyncCompletedItemParser.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/RsyncTransferProgress.h"
#include "platform/drives/MountTableMonitor.h"

#include <algorithm>
#include <chrono>

namespace vellora {

SyncViewModel::SyncViewModel(SyncViewModelServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    m_configuration = m_services.configurationStore.load();
    m_remoteDestinations = m_services.remoteDestinationStore.load();
    m_syncHistory = m_services.syncHistoryStore.load();
    const DestinationProfile destination = m_configuration.destination;
    const auto isListed = [&](const std::vector<DestinationProfile>& saved) {
        return std::any_of(
            saved.begin(), saved.end(), [&](const auto& profile) { return profile.id == destination.id; });
    };
    std::optional<SettingsSave> registration;
    if (destination.kind == DestinationKind::remote && !isListed(m_remoteDestinations)) {
        registration = updateRemoteDestinations([&](std::vector<DestinationProfile>& saved) {
            if (!isListed(saved))
                saved.push_back(destination);
        });
    }
    resetRemoteRsyncStatus();
    localVolumesDidChange();
    if (registration)
        reportSave(*registration);

    m_lineFlushTimer.setTimerType(Qt::PreciseTimer);
    m_lineFlushTimer.setInterval(std::chrono::milliseconds(50));
    if (m_services.watchesVolumes) {
        auto* monitor = new MountTableMonitor(this);
        connect(monitor, &MountTableMonitor::mountTableChanged, this, &SyncViewModel::localVolumesDidChange);
    }
    watchSettings();
}

// Running work is told to end; its flow then finds the model gone and touches nothing.
SyncViewModel::~SyncViewModel()
{
    if (m_activeEngine)
        m_activeEngine->cancel();
    if (m_remoteRefreshEngine)
        m_remoteRefreshEngine->cancel();
    if (m_activeSourceIndexTask)
        m_activeSourceIndexTask->request_stop();
    stopPairing();
}

void SyncViewModel::setShowSyncConfirmation(bool shown)
{
    assign(m_showSyncConfirmation, shown, Field::showSyncConfirmation);
}

void SyncViewModel::setShowProgress(bool shown)
{
    assign(m_showProgress, shown, Field::showProgress);
}

bool SyncViewModel::canCreateSourceIndex() const
{
    return !isBusy() && !m_configuration.sourcePath.empty();
}

bool SyncViewModel::canCheck() const
{
    return !isBusy() && m_localRsyncStatus.status == LocalRsyncStatus::Case::available
        && !m_configuration.sourcePath.empty()
        && m_configuration.destination != DestinationProfile::defaultDestination();
}

bool SyncViewModel::canStartSynchronization() const
{
    return !isBusy() && m_localRsyncStatus.status == LocalRsyncStatus::Case::available && hasChecked()
        && m_syncPhase == SyncOperationPhase::idle;
}

std::string SyncViewModel::sourceIndexStatusText() const
{
    return SyncViewModelTexts::sourceIndexStatusText(
        m_isIndexingSource, m_progressTitle, m_sourceIndexSummary ? m_sourceIndexSummary : m_sourceIndexOnDisk);
}

std::string SyncViewModel::localRsyncStatusText() const
{
    return SyncViewModelTexts::localRsyncStatusText(m_localRsyncStatus);
}

bool SyncViewModel::localRsyncStatusIsProblem() const
{
    using Case = LocalRsyncStatus::Case;
    const Case status = m_localRsyncStatus.status;
    return status == Case::tooOld || status == Case::missingIconv || status == Case::unavailable;
}

std::optional<std::string> SyncViewModel::remoteRsyncStatusText() const
{
    return SyncViewModelTexts::remoteRsyncStatusText(m_remoteRsyncStatus);
}

bool SyncViewModel::remoteRsyncStatusIsFailure() const
{
    return m_remoteRsyncStatus.status == RemoteRsyncStatus::Case::failed;
}

std::string SyncViewModel::remoteRsyncStatusHelp() const
{
    return SyncViewModelTexts::remoteRsyncStatusHelp(m_remoteRsyncStatus);
}

std::optional<std::string> SyncViewModel::syncProgressText() const
{
    return SyncViewModelTexts::syncProgressText(m_syncPhase,
        {m_syncCompletedFileCount, m_syncTotalFileCount, syncBytesSoFar(), transferSize().bytesToWrite,
            m_syncSecondsLeft});
}

std::optional<SyncSummary> SyncViewModel::completedSyncSummary() const
{
    if (!isFinished(m_syncPhase))
        return std::nullopt;
    return m_syncCompletedSummary;
}

std::optional<LibraryIndexSyncSummary> SyncViewModel::completedLibraryIndexSummary() const
{
    if (!isFinished(m_syncPhase))
        return std::nullopt;
    return m_libraryIndexSyncSummary;
}

std::string SyncViewModel::syncConfirmationQuestion() const
{
    const auto fileSystem = destinationFileSystemText();
    return SyncViewModelTexts::syncConfirmationQuestion(preview().summary(), transferSize().bytesToWrite,
        destinationTitle(m_configuration.destination) + (fileSystem ? " \u00B7 " + *fileSystem : ""));
}

std::string SyncViewModel::syncConfirmationMessage() const
{
    std::optional<std::string> keptUntil;
    if (const std::int64_t days = keptVersionDays(); days > 0) {
        const auto until = static_cast<std::time_t>(secondsSinceEpoch() + days * 24 * 60 * 60);
        keptUntil = KeptVersions::runName(until).substr(0, 10);
    }
    return SyncViewModelTexts::syncConfirmationMessage(preview(), massDeletion(), keptUntil);
}

const SyncPreview& SyncViewModel::preview() const
{
    static const SyncPreview none;
    return m_check ? m_check->preview : none;
}

const std::optional<MassDeletion>& SyncViewModel::massDeletion() const
{
    static const std::optional<MassDeletion> none;
    return m_check ? m_check->massDeletion : none;
}

const TransferSize& SyncViewModel::transferSize() const
{
    static const TransferSize none;
    return m_check ? m_check->transferSize : none;
}

const std::optional<LookAlikeNames>& SyncViewModel::lookAlikeNames() const
{
    static const std::optional<LookAlikeNames> none;
    return m_check ? m_check->lookAlikeNames : none;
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
    m_massDeletionAllowed = false;
    setErrorMessage(std::nullopt);
    // It was about the destination or source shown before.
    setRowFailure(&RowFailures::synchronization, std::nullopt);
    resetSyncProgress();
    setSyncPhase(SyncOperationPhase::idle);
}

void SyncViewModel::resetSyncProgress()
{
    m_progressTracker = RsyncProgressTracker(SyncPreview{});
    assign(m_syncCompletedFileCount, std::int64_t{0}, Field::syncCompletedFileCount);
    assign(m_syncTotalFileCount, std::int64_t{0}, Field::syncTotalFileCount);
    assign(m_syncCompletedSummary, SyncSummary{}, Field::syncCompletedSummary);
    assign(m_libraryIndexSyncSummary, LibraryIndexSyncSummary{}, Field::libraryIndexSyncSummary);
    assign(m_syncProgress, std::optional<double>(), Field::syncProgress);
}

std::shared_ptr<SyncEngine> SyncViewModel::makeEngine(const SyncConfiguration& configuration) const
{
    return std::make_shared<SyncEngine>(configuration, m_services.rsyncExecutable);
}

void SyncViewModel::stop()
{
    if (!isBusy())
        return;
    if (m_isIndexingSource) {
        setProgressTitle("Stopping library scan\u2026");
        if (m_activeSourceIndexTask)
            m_activeSourceIndexTask->request_stop();
        return;
    }
    setProgressTitle(m_isSyncing ? "Stopping synchronization\u2026" : "Stopping check\u2026");
    if (m_activeEngine)
        m_activeEngine->cancel();
    // A synchronization's scan of the library.
    if (m_activeSourceIndexTask)
        m_activeSourceIndexTask->request_stop();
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

bool SyncViewModel::refusesConfiguration()
{
    try {
        m_services.configurationValidator.validateForRun(m_configuration);
        // Remembering re-reads the settings, which another process may have changed.
        if (rememberVolumes())
            m_services.configurationValidator.validateForRun(m_configuration);
    } catch (const SyncConfigurationValidator::ValidationError& error) {
        const auto relocation = driveRelocation();
        setErrorMessage(relocation ? relocation->question() : error.message());
        return true;
    }
    return false;
}

bool SyncViewModel::refusesConcurrentRun(RunLocks::Claim claim)
{
    auto claimed = RunLocks::claim(m_services.configurationStore.userDefaults().folder(), m_configuration, claim);
    if (auto* locks = std::get_if<RunLocks>(&claimed)) {
        m_runLocks = std::move(*locks);
        return false;
    }
    setErrorMessage(RunLocks::refusal(std::get<RunLocks::Held>(claimed)));
    return true;
}

void SyncViewModel::refuseToStart(const std::string& flow)
{
    m_outcome = FlowOutcome{FlowOutcome::Kind::notStarted, flow + " not started", m_errorMessage.value_or("")};
}

std::pair<std::shared_ptr<SyncEngine>, std::shared_ptr<RsyncLineBuffer>> SyncViewModel::beginRsyncOperation(
    bool tracksCompletedItems)
{
    replaceProgressLines({});
    setProgressTitle("Checking rsync requirements\u2026");
    setShowProgress(true);
    auto engine = makeEngine(m_configuration);
    engine->shareOneConnection();
    m_activeEngine = engine;
    auto buffer = std::make_shared<RsyncLineBuffer>();
    startLineFlushLoop(buffer, tracksCompletedItems);
    return {std::move(engine), std::move(buffer)};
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
