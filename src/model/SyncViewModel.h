#pragma once

#include "ProgressLines.h"
#include "SyncOperationPhase.h"
#include "SyncViewModelServices.h"
#include "config/DriveRelocation.h"
#include "config/RunLocks.h"
#include "config/SettingsSession.h"
#include "engine/MassDeletion.h"
#include "engine/SyncEngine.h"
#include "engine/SyncPreview.h"
#include "engine/TransferSize.h"
#include "library/LocalLibraryManifestGenerationSummary.h"
#include "platform/text/Uuid.h"
#include "sync/CheckResult.h"
#include "sync/CheckRun.h"
#include "sync/FlowOutcome.h"
#include "sync/IndexRun.h"
#include "sync/LibraryIndexSyncSummary.h"
#include "sync/RestoreRun.h"
#include "sync/RsyncStatus.h"
#include "sync/RunEvents.h"
#include "sync/SummaryRows.h"
#include "sync/SyncRun.h"
#include "sync/VerifyRun.h"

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

class RunEventQueue;

/// The one object behind the main window: every value the window shows and every command it
/// gives. Lives on the main thread; it starts the runs (CheckRun, SyncRun, …) on background
/// threads, one at a time, and applies their events to its fields there.
class SyncViewModel : public QObject, public RunEvents {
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
    const SyncConfiguration& configuration() const { return m_settings.configuration(); }
    const std::vector<DestinationProfile>& remoteDestinations() const { return m_settings.remoteDestinations(); }
    /// The last successful check's preview; empty when there is none.
    const SyncPreview& preview() const { return checkResult().preview; }
    /// Set with the preview when the checked synchronization deletes most of the destination.
    const std::optional<MassDeletion>& massDeletion() const { return checkResult().massDeletion; }
    /// What is known of the synchronizations of the current destination.
    DestinationHistory destinationHistory() const { return m_settings.destinationHistory(); }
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
    std::int64_t syncCompletedFileCount() const { return m_mirrorProgress.completedFileCount; }
    std::int64_t syncTotalFileCount() const { return m_mirrorProgress.totalFileCount; }
    const SyncSummary& syncCompletedSummary() const { return m_mirrorProgress.completedSummary; }
    const LibraryIndexSyncSummary& libraryIndexSyncSummary() const { return m_libraryIndexSyncSummary; }
    SyncOperationPhase syncPhase() const { return m_syncPhase; }
    const LocalRsyncStatus& localRsyncStatus() const { return m_localRsyncStatus; }
    const RemoteRsyncStatus& remoteRsyncStatus() const { return m_remoteRsyncStatus; }
    std::int64_t localVolumeRevision() const { return m_localVolumeRevision; }

    /// Set by the window's confirmation dialog and the progress sheet's Close.
    void setShowSyncConfirmation(bool shown);
    void setShowProgress(bool shown);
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
    std::string syncConfirmationAction() const;
    /// Says whether the source files that look damaged are copied as `request` asks.
    std::string syncConfirmationMessage(const SyncRequest& request = {}) const;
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
    /// How long this destination keeps what synchronizations delete or replace, in a sentence.
    std::string keptVersionsPolicy() const;
    /// The runs the destination keeps files of, oldest first. Throws the engine's error.
    QCoro::Task<std::vector<KeptVersions::Run>> readKeptVersions();
    /// Copies what the run kept (the paths given, or all of it) into `toFolder`, or says what
    /// it would copy (`dryRun`); a file already there stays unless `overwrite`. The paths copied.
    /// Throws the engine's error.
    QCoro::Task<std::vector<std::string>> restoreKeptVersions(
        std::string run, std::vector<std::string> paths, std::string toFolder, bool overwrite, bool dryRun);
    /// What the counts of deletions add: "kept 90 days" for a check's, the folder that kept
    /// them for a finished synchronization's; none when nothing is kept.
    std::optional<std::string> keptVersionsNote(SummaryWording wording) const;

    // Commands.
    /// Checks what a synchronization would change; `request` may allow emptying the
    /// destination from an empty source.
    void startCheck(const SyncRequest& request = {});
    /// Carries out the last check, as far as `request` allows.
    void startSynchronization(const SyncRequest& request = {});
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

    /// The last successful check's result, or an empty one.
    const CheckResult& checkResult() const;

    // The events of the running run, which reach the model through a queue and are applied on the
    // main thread.
    void statusChanged(const std::string& status) override;
    void logged(const std::vector<std::string>& lines) override;
    void stepStarted(SyncStage step) override;
    void rsyncChecked(
        RsyncEnd end, const std::optional<RsyncVersionInfo>& info, const std::optional<std::string>& failure) override;
    void destinationFileSystemFound(const FileSystemType& fileSystem) override;
    void mirrorProgressed(const MirrorProgress& progress) override;
    void comparisonProgressed(std::optional<double> fraction) override;
    void indexStepsChanged(const LibraryIndexSyncSummary& summary) override;
    void historyUpdated(const SettingsSave& save, const SyncHistory& history) override;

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
    void appendProgressLines(const std::vector<std::string>& lines);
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
    void setMirrorProgress(const MirrorProgress& progress);

    /// Keeps a check's result, or drops it, whole.
    void setCheckResult(std::shared_ptr<const CheckResult> result);
    void resetCheckResults();
    /// What the last run showed and left: its progress, summaries and damaged sources.
    void resetSyncProgress();
    std::shared_ptr<SyncEngine> makeEngine(const SyncConfiguration& configuration, std::stop_token stop = {}) const;

    /// Makes `change` to the settings and announces the fields it changed; how it was saved.
    SettingsSave changeSettings(const std::function<SettingsSave(SettingsSession&)>& change);
    /// changeSettings for a change of destination, with what every one entails: a new remote
    /// status and no check results; whether it was saved.
    bool changeDestination(const std::function<SettingsSave(SettingsSession&)>& change);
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

    /// What a check, a verification and a restore do as they start: refused as `flow` ("Check")
    /// unless one may run and `claim`'s locks are taken; else `running` set, and the last check's
    /// result and progress dropped. Whether it may start.
    bool beginFlow(const std::string& flow, RunLocks::Claim claim, bool& running, Field field);
    /// What every run does as it starts: an empty sheet with `title`, its events queued for the
    /// main thread and applied every 50 ms, and for a server its rsync status being checked.
    /// The events for the run.
    std::shared_ptr<RunEvents> beginRun(const std::string& title);
    /// What the runs work with, from the model's services.
    RunServices runServices() const;
    /// Awaits `run` on a background thread, Stop reaching it; its result once every event it
    /// sent is applied, or none when the model is gone.
    template <typename RunType>
    auto awaitRun(std::shared_ptr<RunType> run) -> QCoro::Task<std::optional<decltype(run->run())>>;
    /// What ends every run, whatever its outcome: its events applied, `running` cleared and the
    /// locks released.
    void finishRun(bool& running, Field field);
    /// The outcome of a check, verification or restore, its failure as the error message.
    void takeOutcome(const FlowOutcome& outcome);
    QCoro::Task<> runCheck(std::shared_ptr<CheckRun> run);
    QCoro::Task<> runContentsVerification(std::shared_ptr<VerifyRun> run);
    QCoro::Task<> runRestoreFromDestination(std::shared_ptr<RestoreRun> run);
    QCoro::Task<> runSynchronization(std::shared_ptr<SyncRun> run);
    QCoro::Task<> runSourceIndexCreation(std::shared_ptr<IndexRun> run);

    /// Applies what the running run has sent so far.
    void takeRunEvents();

    bool isCurrentRemoteRequest(const Uuid& request, const Uuid& destinationID) const;
    void applyRemoteFailure(const std::string& message, const Uuid& request, const DestinationProfile& destination);
    Uuid beginRemoteStatusRequest(const DestinationProfile& destination);

    SyncViewModelServices m_services;

    SettingsSession m_settings;
    /// The last successful check's; a synchronization holds on to the one it started from.
    std::shared_ptr<const CheckResult> m_check;
    /// The source files the last synchronization or verification did not copy because they look
    /// damaged: those of its check, and those its comparison by content found.
    std::vector<DamagedFile> m_damagedSourcesKept;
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
    MirrorProgress m_mirrorProgress;
    LibraryIndexSyncSummary m_libraryIndexSyncSummary;
    SyncOperationPhase m_syncPhase = SyncOperationPhase::idle;
    LocalRsyncStatus m_localRsyncStatus = LocalRsyncStatus::checking();
    RemoteRsyncStatus m_remoteRsyncStatus = RemoteRsyncStatus::notApplicable();
    std::int64_t m_localVolumeRevision = 0;

    std::optional<FlowOutcome> m_outcome;
    /// The stop of the running run.
    std::optional<std::stop_source> m_activeRun;
    /// Its events, on their way to the main thread.
    std::shared_ptr<RunEventQueue> m_runEvents;
    /// The destination it runs for, and its remote status request.
    DestinationProfile m_runDestination;
    std::optional<Uuid> m_runRemoteRequest;
    KeepAwakeToken m_sleepActivity;
    std::optional<RunLocks> m_runLocks;
    std::optional<std::stop_source> m_pairing;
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
    /// The stop of the remote status's refresh under way.
    std::shared_ptr<std::stop_source> m_remoteRefresh;

    QTimer m_eventFlushTimer;
};

} // namespace vellora
