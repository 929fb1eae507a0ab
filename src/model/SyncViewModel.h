#pragma once

#include "CheckResult.h"
#include "ContentFindings.h"
#include "DriveRelocation.h"
#include "FlowOutcome.h"
#include "LibraryIndexSyncSummary.h"
#include "ProgressLines.h"
#include "RsyncStatus.h"
#include "SummaryRows.h"
#include "SyncOperationPhase.h"
#include "SyncViewModelServices.h"
#include "config/RunLocks.h"
#include "engine/MassDeletion.h"
#include "engine/RsyncProgressTracker.h"
#include "engine/SourceContents.h"
#include "engine/SyncEngine.h"
#include "engine/SyncPreview.h"
#include "engine/TimeLeftEstimator.h"
#include "engine/TransferSize.h"
#include "library/LocalLibraryManifestGenerationSummary.h"
#include "platform/text/Uuid.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace vellora {

class RsyncLineBuffer;

/// The one object behind the main window: every value the window shows and every command it
/// gives. Lives on the main thread; flows run there as coroutines that await the blocking core
/// work on background threads, so one operation runs at a time and nothing waits on a child.
class SyncViewModel : public QObject {
    Q_OBJECT

public:
    /// The observed fields; fieldChanged names the one that changed.
    enum class Field {
        configuration,
        remoteDestinations,
        preview,
        onlineOnlyModifiedFileCount,
        isChecking,
        isVerifyingContents,
        isRestoringSources,
        errorMessage,
        hasChecked,
        showSyncConfirmation,
        isSyncing,
        isIndexingSource,
        sourceIndexSummary,
        progressLines,
        showProgress,
        progressTitle,
        syncProgress,
        syncCompletedFileCount,
        syncTotalFileCount,
        syncCompletedSummary,
        libraryIndexSyncSummary,
        syncPhase,
        localRsyncStatus,
        remoteRsyncStatus,
        localVolumeRevision,
        syncHistory,
        syncTimeLeft,
        rowFailures,
    };
    Q_ENUM(Field)

    /// Why the index or the synchronization row's own last run failed, kept until that row runs
    /// again, so the window shows it under the row that failed.
    struct RowFailures {
        std::optional<std::string> libraryIndex;
        std::optional<std::string> synchronization;
        friend bool operator==(const RowFailures&, const RowFailures&) = default;
    };

    explicit SyncViewModel(
        SyncViewModelServices services = SyncViewModelServices::standard(), QObject* parent = nullptr);
    ~SyncViewModel() override;

    // Observed fields.
    const SyncConfiguration& configuration() const { return m_configuration; }
    const std::vector<DestinationProfile>& remoteDestinations() const { return m_remoteDestinations; }
    /// The last successful check's preview; empty when there is none.
    const SyncPreview& preview() const { return checkResult().preview; }
    /// Set with the preview when the checked synchronization deletes most of the destination.
    const std::optional<MassDeletion>& massDeletion() const { return checkResult().massDeletion; }
    /// What is known of the synchronizations of the current destination.
    DestinationHistory destinationHistory() const;
    /// Whether the destination can be reached now; for a local one, whether the file system it
    /// was chosen on is mounted again.
    bool isDestinationAvailable() const;
    /// Set with the preview: the bytes its files write and its deletions free.
    const TransferSize& transferSize() const { return checkResult().transferSize; }
    std::int64_t onlineOnlyModifiedFileCount() const { return checkResult().onlineOnlyModifiedFileCount; }
    /// Set with the preview for a drive that stores some names under look-alikes.
    const std::optional<LookAlikeNames>& lookAlikeNames() const { return checkResult().lookAlikeNames; }
    bool isChecking() const { return m_isChecking; }
    bool isVerifyingContents() const { return m_isVerifyingContents; }
    bool isRestoringSources() const { return m_isRestoringSources; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    const RowFailures& rowFailures() const { return m_rowFailures; }
    bool hasChecked() const { return m_check != nullptr; }
    bool showSyncConfirmation() const { return m_showSyncConfirmation; }
    bool isSyncing() const { return m_isSyncing; }
    bool isIndexingSource() const { return m_isIndexingSource; }
    const std::optional<LocalLibraryManifestGenerationSummary>& sourceIndexSummary() const
    {
        return m_sourceIndexSummary;
    }
    const ProgressLines& progressLines() const { return m_progressLines; }
    bool showProgress() const { return m_showProgress; }
    const std::string& progressTitle() const { return m_progressTitle; }
    std::optional<double> syncProgress() const { return m_syncProgress; }
    std::int64_t syncCompletedFileCount() const { return m_syncCompletedFileCount; }
    std::int64_t syncTotalFileCount() const { return m_syncTotalFileCount; }
    const SyncSummary& syncCompletedSummary() const { return m_syncCompletedSummary; }
    const LibraryIndexSyncSummary& libraryIndexSyncSummary() const { return m_libraryIndexSyncSummary; }
    SyncOperationPhase syncPhase() const { return m_syncPhase; }
    const LocalRsyncStatus& localRsyncStatus() const { return m_localRsyncStatus; }
    const RemoteRsyncStatus& remoteRsyncStatus() const { return m_remoteRsyncStatus; }
    std::int64_t localVolumeRevision() const { return m_localVolumeRevision; }

    /// Set by the window's confirmation dialog and the progress sheet's Close.
    void setShowSyncConfirmation(bool shown);
    void setShowProgress(bool shown);
    /// The user's explicit word that a synchronization may delete most of the destination, or
    /// empty it from an empty source; it holds until a synchronization ends or the folders change.
    void setMassDeletionAllowed(bool allowed) { m_massDeletionAllowed = allowed; }
    bool massDeletionAllowed() const { return m_massDeletionAllowed; }
    /// The user's word that source files which look damaged are copied all the same; it holds
    /// until a synchronization ends or the check is dropped.
    void setCopiesDamagedSources(bool copies) { m_copiesDamagedSources = copies; }
    /// The modified files of the last check whose source looks damaged.
    const std::vector<DamagedFile>& damagedSources() const { return checkResult().damagedSources; }
    /// The source files the last synchronization or verification found damaged and did not copy
    /// over their copies at the destination: what a restore from the destination brings back.
    const std::vector<DamagedFile>& damagedSourcesKept() const { return m_damagedSourcesKept; }

    /// In how many synchronizations every file at the destination is verified by content, a slice
    /// in each; 0 for none.
    std::int64_t scrubRuns() const;
    /// Sets it for the current destination, 0 or more; false when refused or not saved (the error
    /// message then says why).
    bool setScrubRuns(std::int64_t runs);
    /// How much of the destination each synchronization verifies by content, in a sentence.
    std::string scrubPolicy() const;

    // Derived values.
    bool isBusy() const
    {
        return m_isChecking || m_isSyncing || m_isIndexingSource || m_isVerifyingContents || m_isRestoringSources;
    }
    bool canCreateSourceIndex() const;
    bool canCheck() const;
    bool canStartSynchronization() const;
    /// While no index ran in this session, what library.json in the source holds.
    std::string sourceIndexStatusText() const;
    /// Reads what library.json in the source holds, in the background, for the window's Library
    /// Index row; a command that ends at once does not ask.
    QCoro::Task<> refreshSourceIndexOnDisk();
    std::string localRsyncStatusText() const;
    bool localRsyncStatusIsProblem() const;
    std::optional<std::string> remoteRsyncStatusText() const;
    bool remoteRsyncStatusIsFailure() const;
    std::string remoteRsyncStatusHelp() const;
    std::optional<std::string> syncPhaseTitle() const { return titleOf(m_syncPhase); }
    std::optional<std::string> syncProgressText() const;

    /// How the last check, synchronization or index creation ended, or why it did not start;
    /// none while one runs, or before the first.
    const std::optional<FlowOutcome>& outcome() const { return m_outcome; }
    std::optional<SyncSummary> completedSyncSummary() const;
    std::optional<LibraryIndexSyncSummary> completedLibraryIndexSummary() const;
    std::vector<DestinationProfile> destinationMenuProfiles() const;
    std::string syncConfirmationQuestion() const;
    std::string syncConfirmationMessage() const;
    /// The drive of the local destination, else of the source, when it is mounted at another
    /// place than where its folder was chosen.
    std::optional<DriveRelocation> driveRelocation() const;
    /// "exFAT drive", "ext4 drive" for a local destination on a drive (a device mounted apart
    /// from the system's root, or a file system without Linux's attributes); for a remote one,
    /// what its last check learnt.
    std::optional<std::string> destinationFileSystemText() const;

    /// How many days the destination keeps what a synchronization deletes or replaces; 0 for
    /// none.
    std::int64_t keptVersionDays() const;
    /// Sets it for the current destination: 0, or at least KeptVersions::fewestDays; false when
    /// refused or not saved (the error message then says why).
    bool setKeptVersionDays(std::int64_t days);
    /// The runs the destination keeps files of, oldest first. Throws the engine's error.
    /// How long this destination keeps what synchronizations delete or replace, in a sentence.
    std::string keptVersionsPolicy() const;
    QCoro::Task<std::vector<KeptVersions::Run>> readKeptVersions();
    /// What the log says of a run whose names list was refused.
    static std::string storedNamesIgnoredLine(const std::string& run);
    /// Copies what the run kept (the paths given, or all of it) into `toFolder`, or says what
    /// it would copy (`dryRun`); a file already there stays unless `overwrite`. The paths copied.
    /// Throws the engine's error.
    QCoro::Task<std::vector<std::string>> restoreKeptVersions(
        std::string run, std::vector<std::string> paths, std::string toFolder, bool overwrite, bool dryRun);
    /// What the counts of deletions add: "kept 90 days" for a check's, the folder that kept
    /// them for a finished synchronization's; none when nothing is kept.
    std::optional<std::string> keptVersionsNote(SummaryWording wording) const;

    // Commands.
    void startCheck();
    void startSynchronization();
    /// Compares every file at the destination with the source by content; copies whose audio
    /// looks damaged are repaired from the source, changed files copied, and a copy whose source
    /// looks damaged is kept. The destination remembers when it ran to its end.
    void startContentsVerification();
    /// Replaces the library's files `paths` (relative, named as the library or the destination
    /// names them) whose audio looks damaged by their copies at the destination, each judged
    /// whole first; the damaged files go to the Trash.
    void startRestoreFromDestination(std::vector<std::string> paths);
    void createSourceIndex();
    void stop();

    // Each change is saved at once; false when it could not be, and the error message says so.
    bool chooseSource(std::string path);
    bool chooseLocalDestination(std::string path);
    bool selectDestination(const DestinationProfile& profile);
    bool saveRemoteDestination(const DestinationProfile& profile);
    bool removeCurrentRemoteDestination();
    /// Takes the folder of driveRelocation() at its drive's new place; false when no drive
    /// moved, or the change could not be saved (the error message then says so).
    bool followDrive();
    /// Removes a saved remote location; when it is the current destination, the placeholder
    /// takes its place.
    bool removeRemoteDestination(const Uuid& id);
    /// Pairs a server and saves it as the current destination. Throws the validation, pairing
    /// or engine error that ended it; nothing is saved then.
    QCoro::Task<> connectRemoteLocation(DestinationProfile profile, std::string password);
    bool isPairing() const { return m_pairing.has_value(); }
    /// Ends a pairing at once, with every process it started; it then fails with
    /// SetupError::pairingStopped and saves nothing.
    void stopPairing();
    void localVolumesDidChange();

    void resetRemoteRsyncStatus();
    /// Never fail; the status fields carry the outcome. A new remote refresh cancels the last.
    QCoro::Task<> refreshLocalRsyncStatus();
    QCoro::Task<> refreshRemoteRsyncStatus();

    // Shared by the flows.
    /// Keeps a check's result, or drops it, whole.
    void setCheckResult(std::shared_ptr<const CheckResult> result);
    /// The last successful check's result, or an empty one.
    const CheckResult& checkResult() const;
    void resetCheckResults();
    /// What the last run showed and left: its progress, summaries and damaged sources.
    void resetSyncProgress();
    std::shared_ptr<SyncEngine> makeEngine(const SyncConfiguration& configuration) const;
    void appendProgressLines(std::vector<std::string> lines, bool tracksCompletedItems);

signals:
    void fieldChanged(vellora::SyncViewModel::Field field);
    /// `progressLines` grew by `count` lines from `first`.
    void progressLinesAppended(qsizetype first, qsizetype count);
    /// `progressLines` was replaced by the lines of a new operation.
    void progressLinesReplaced();
    /// A check, synchronization or index creation has ended, whatever its outcome.
    void operationFinished();

private:
    /// Sets an observed field, announcing it only when the value differs.
    template <typename Value> void assign(Value& field, Value value, Field which)
    {
        if (field == value)
            return;
        field = std::move(value);
        emit fieldChanged(which);
    }
    void replaceProgressLines(ProgressLines lines);
    void appendProgressLine(std::string line);
    void setErrorMessage(std::optional<std::string> message)
    {
        assign(m_errorMessage, std::move(message), Field::errorMessage);
    }
    void setProgressTitle(std::string title) { assign(m_progressTitle, std::move(title), Field::progressTitle); }
    void setSyncPhase(SyncOperationPhase phase) { assign(m_syncPhase, phase, Field::syncPhase); }
    void setRowFailure(std::optional<std::string> RowFailures::*row, std::optional<std::string> failure)
    {
        RowFailures failures = m_rowFailures;
        failures.*row = std::move(failure);
        assign(m_rowFailures, failures, Field::rowFailures);
    }
    void publishTrackerProgress();
    /// The time the mirror has left, refreshed with every flush of its lines.
    void publishTimeLeft();
    double secondsIntoMirror() const;
    /// What the mirror has written so far: the files done, or rsync's total where it is ahead.
    std::int64_t syncBytesSoFar() const;

    /// Applies `change` to what is stored now, under the settings lock that the other processes
    /// of the application take too, saves it and takes it as the model's own.
    SettingsSave updateConfiguration(const std::function<void(SyncConfiguration&)>& change);
    SettingsSave updateRemoteDestinations(const std::function<void(std::vector<DestinationProfile>&)>& change);
    SettingsSave updateSyncHistory(const std::function<void(SyncHistory&)>& change);
    template <typename Store, typename Value>
    SettingsSave updateStored(const Store& store, Value& value, Field field, const std::function<void(Value&)>& change);
    /// Remembers how a synchronization of the destination with that historyKey ended: verified, with the bytes the
    /// verification saw, or with differences left.
    void recordSyncOutcome(
        const std::string& destination, const CheckResult& check, bool verified, std::int64_t mirroredBytes);
    /// Applies `change` to the destination, with what every change of destination entails: a
    /// new remote status and no check results; whether it was saved.
    bool changeDestination(const std::function<void(SyncConfiguration&)>& change);
    /// Applies `change` to a setting of the current destination, saved where the destination is
    /// kept (the remote locations, or the configuration); whether it was saved.
    bool changeDestinationSetting(const std::function<void(DestinationProfile&)>& change);
    /// Tells the user what a save could not do; whether it saved.
    bool reportSave(const SettingsSave& result);
    void watchSettings();
    /// Another process changed the settings: the model follows.
    void settingsDidChange();

    /// Validates the configuration and the source; a refusal becomes the error message and
    /// nothing starts. Folders chosen before volumes were remembered get their volume now.
    bool refusesConfiguration();
    /// Where the source and a local destination are mounted now.
    FolderPlaces folderPlaces() const;

    /// Takes the run's locks for its whole length; when another process holds one, its refusal
    /// becomes the error message and nothing starts.
    bool refusesConcurrentRun(RunLocks::Claim claim);
    /// A flow that did not start ends with that as its outcome, the error message saying why.
    void refuseToStart(const std::string& flow);
    /// Records the drive of a folder that has none, or whose record lacks the UUID or label the
    /// drive has now; whether it changed the configuration.
    bool rememberVolumes();
    void publishCompletedSummary();
    /// What a check and a synchronization do as they start: an empty sheet with its first title,
    /// the active engine, and the line buffer with its flush loop.
    std::pair<std::shared_ptr<SyncEngine>, std::shared_ptr<RsyncLineBuffer>> beginRsyncOperation(
        bool tracksCompletedItems);
    void startLineFlushLoop(std::shared_ptr<RsyncLineBuffer> buffer, bool tracksCompletedItems);
    void cancelLineFlushLoop();
    void takeBuffer(RsyncLineBuffer& buffer, bool tracksCompletedItems);

    /// What every check, synchronization and verification does first: the rsync at both ends
    /// checked and logged, the destination's file system noted, and the stored names planned.
    QCoro::Task<std::shared_ptr<const StoredNamePlan>> prepareRuns(std::shared_ptr<SyncEngine> engine);
    /// The source's files, listed before rsync runs; names that are not UTF-8 fail the flow.
    QCoro::Task<SourceContents> listSource(std::shared_ptr<SyncEngine> engine, bool measuresBytes = false);
    /// While a comparison by content runs: how much of the library it has read, and the time
    /// left, in the sheet's title and bar.
    void publishComparisonProgress(SyncEngine& engine, std::int64_t bytesToRead, TimeLeftEstimator& timeLeft,
        std::chrono::steady_clock::time_point start);
    /// A check's or verification's failure or stop (`flow`: "Check") as its outcome, message and
    /// last line.
    void reportFlowFailure(const std::exception_ptr& failure, const std::string& flow, RsyncLineBuffer& buffer);
    /// What a check, a verification and a restore do as they start: refused as `flow` ("Check")
    /// unless one may run and `claim`'s locks are taken; else `running` set, the last check's
    /// result and progress dropped, and the run's engine and line buffer.
    std::optional<std::pair<std::shared_ptr<SyncEngine>, std::shared_ptr<RsyncLineBuffer>>> beginFlow(
        const std::string& flow, RunLocks::Claim claim, bool& running, Field field);
    /// What ends a check or a verification, whatever its outcome: the flag `running` cleared.
    void finishFlow(bool& running, Field field, RsyncLineBuffer& buffer);
    QCoro::Task<> runCheck(std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer);
    QCoro::Task<> runContentsVerification(std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer);
    QCoro::Task<> runRestoreFromDestination(
        std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer, std::vector<std::string> paths);
    /// A synchronization's slice of the rolling verification: its files compared by content,
    /// judged, repaired and logged as a contents verification does. The files whose source looks
    /// damaged, whose copies it kept.
    QCoro::Task<std::vector<DamagedFile>> verifyScrubSlice(
        std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer);
    /// Copies the source over the copies that `findings` says to, logging each file first.
    QCoro::Task<> repairCopies(
        std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer, const ContentFindings& findings);
    /// The differing files of a contents verification judged by their audio on both sides.
    QCoro::Task<ContentFindings> judgeDifferingFiles(
        std::shared_ptr<SyncEngine> engine, std::vector<std::string> paths);
    QCoro::Task<> runSynchronization(std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer,
        std::shared_ptr<const CheckResult> check);
    void endSynchronizationWithError(const std::exception_ptr& error, bool duringVerification, RsyncLineBuffer& buffer);
    void finishSynchronization(RsyncLineBuffer& buffer);
    /// What the finished phase says to the front ends.
    FlowOutcome synchronizationOutcome() const;
    QCoro::Task<> runSourceIndexCreation(std::stop_token stop);
    QCoro::Task<LocalLibraryManifestGenerationSummary> generateSourceIndex(
        std::stop_token stop, LocalLibraryManifestGenerator::UnreadableFiles unreadable);

    QCoro::Task<RsyncVersionInfo> checkLocalRsync(std::shared_ptr<SyncEngine> engine);
    QCoro::Task<std::optional<RsyncVersionInfo>> checkRemoteRsync(std::shared_ptr<SyncEngine> engine);
    /// Learns the destination's file system for the runs to come, and says in the log what a
    /// drive without Linux's attributes will not get.
    QCoro::Task<> noteDestinationFileSystem(std::shared_ptr<SyncEngine> engine);
    /// How the source's names go onto a drive that cannot hold some of them: what cannot be
    /// stored fails the flow before anything changes, and each look-alike name is logged.
    QCoro::Task<std::shared_ptr<const StoredNamePlan>> planStoredNames(std::shared_ptr<SyncEngine> engine);
    /// Removes the kept runs the retention lets go (each logged) and has the engine keep this
    /// run's deleted and replaced files; what the runs still kept take, or none when the
    /// destination keeps nothing.
    QCoro::Task<std::optional<std::int64_t>> prepareKeptVersions(std::shared_ptr<SyncEngine> engine);
    /// The mount point of a local destination's FUSE drive that nothing identifies, where
    /// nothing may be deleted; none for any other destination.
    static std::optional<std::string> unidentifiedDrive(const DestinationProfile& destination);
    /// After the mirror: drops the system clean-up from what it kept, and says what it kept.
    QCoro::Task<> noteKeptVersions(std::shared_ptr<SyncEngine> engine, std::shared_ptr<const CheckResult> check);
    /// The server's rsync checked with the pairing's own engine, which Stop reaches.
    QCoro::Task<> checkServerForPairing(SyncConfiguration candidate, std::stop_token stop);
    bool isCurrentRemoteRequest(const Uuid& request, const Uuid& destinationID) const;
    void applyRemoteFailure(const std::string& message, const Uuid& request, const DestinationProfile& destination);
    Uuid beginRemoteStatusRequest(const DestinationProfile& destination);

    SyncViewModelServices m_services;

    SyncConfiguration m_configuration;
    std::vector<DestinationProfile> m_remoteDestinations;
    SyncHistory m_syncHistory;
    /// The last successful check's; a synchronization holds on to the one it started from.
    std::shared_ptr<const CheckResult> m_check;
    bool m_massDeletionAllowed = false;
    bool m_copiesDamagedSources = false;
    /// The source files the last synchronization or verification did not copy because they look
    /// damaged: those of its check, and those its comparison by content found.
    std::vector<DamagedFile> m_damagedSourcesKept;
    /// What the mirror really deleted, from its own lines.
    SyncSummary m_mirrorDeletions;
    /// Where the last synchronization kept what it deleted or replaced.
    std::optional<std::string> m_keptVersionsFolder;
    bool m_isChecking = false;
    bool m_isVerifyingContents = false;
    bool m_isRestoringSources = false;
    std::optional<std::string> m_errorMessage;
    /// The releases and tracks of the source's library.json, read when the source is set.
    std::optional<LocalLibraryManifestGenerationSummary> m_sourceIndexOnDisk;
    RowFailures m_rowFailures;
    bool m_showSyncConfirmation = false;
    bool m_isSyncing = false;
    bool m_isIndexingSource = false;
    std::optional<LocalLibraryManifestGenerationSummary> m_sourceIndexSummary;
    ProgressLines m_progressLines;
    bool m_showProgress = false;
    std::string m_progressTitle;
    std::optional<double> m_syncProgress;
    std::int64_t m_syncCompletedFileCount = 0;
    std::int64_t m_syncTotalFileCount = 0;
    SyncSummary m_syncCompletedSummary;
    LibraryIndexSyncSummary m_libraryIndexSyncSummary;
    SyncOperationPhase m_syncPhase = SyncOperationPhase::idle;
    LocalRsyncStatus m_localRsyncStatus = LocalRsyncStatus::checking();
    RemoteRsyncStatus m_remoteRsyncStatus = RemoteRsyncStatus::notApplicable();
    std::int64_t m_localVolumeRevision = 0;

    RsyncProgressTracker m_progressTracker{SyncPreview{}};
    TimeLeftEstimator m_timeLeft{0, 0};
    std::chrono::steady_clock::time_point m_mirrorStart;
    std::int64_t m_syncCompletedBytes = 0;
    /// rsync's own running total, inside the file being copied.
    std::int64_t m_syncTransferredBytes = 0;
    std::optional<std::int64_t> m_syncSecondsLeft;
    std::optional<FlowOutcome> m_outcome;
    std::shared_ptr<SyncEngine> m_activeEngine;
    /// The library scan of an index creation or a synchronization, which Stop ends.
    std::optional<std::stop_source> m_activeSourceIndexTask;
    KeepAwakeToken m_sleepActivity;
    std::optional<RunLocks> m_runLocks;
    std::optional<std::stop_source> m_pairing;
    std::shared_ptr<SyncEngine> m_pairingEngine;
    /// The remote destination's file system, as its last check found it.
    std::optional<FileSystemType> m_remoteFileSystem;
    /// The local destination's file system, looked up again only when its folder or the
    /// mount table changes: the window asks at every change of any field.
    struct LocalFileSystemLookup {
        std::string folder;
        std::int64_t volumeRevision = 0;
        std::optional<std::string> text;
    };
    mutable std::optional<LocalFileSystemLookup> m_localFileSystem;
    Uuid m_remoteStatusRequestID = Uuid::generate();
    std::shared_ptr<SyncEngine> m_remoteRefreshEngine;

    QTimer m_lineFlushTimer;
};

} // namespace vellora
