#include "BackgroundWork.h"
#include "FlowError.h"
#include "RsyncLineBuffer.h"
#include "StoredIndex.h"
#include "SyncViewModel.h"
#include "SyncViewModelTexts.h"
#include "config/DestinationTitle.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/SyncEngineError.h"
#include "library/LocalLibraryManifest.h"
#include "platform/files/FileContents.h"

#include <algorithm>

namespace vellora {

namespace {
constexpr const char* kKeepAwakeReason = "Vellora Sync is synchronizing the music library.";

/// One rsync run of the synchronization, its lines going to the buffer.
QCoro::Task<std::string> runStep(const QPointer<QObject>& self, const std::shared_ptr<SyncEngine>& engine,
    const std::shared_ptr<RsyncLineBuffer>& buffer, RsyncRun run)
{
    return inBackground(
        self, [=] { return engine->runRsync(run, [&buffer](const auto& lines) { buffer->append(lines); }); });
}
} // namespace

void SyncViewModel::startSynchronization()
{
    m_outcome.reset();
    if (!canStartSynchronization() || refusesConfiguration()) {
        refuseToStart("Synchronization");
        return;
    }
    // The settings watchers drop a check whose folders changed; this holds even when they
    // have not heard of the change yet.
    if (!m_check->describes(m_configuration)) {
        setErrorMessage("The source or the destination changed since the check. Check again.");
        refuseToStart("Synchronization");
        return;
    }
    if (m_check->massDeletion && !m_massDeletionAllowed) {
        setErrorMessage(m_check->massDeletion->warning() + " It needs your explicit confirmation.");
        refuseToStart("Synchronization");
        return;
    }
    if (refusesConcurrentRun(RunLocks::Claim::destinationAndSource)) {
        refuseToStart("Synchronization");
        return;
    }
    assign(m_isSyncing, true, Field::isSyncing);
    setRowFailure(&RowFailures::synchronization, std::nullopt);
    m_mirrorDeletions = SyncSummary{};
    m_keptVersionsFolder.reset();
    m_progressTracker = RsyncProgressTracker(m_check->carriedOut(m_copiesDamagedSources));
    m_timeLeft = TimeLeftEstimator(m_progressTracker.expectedFileCount(), m_check->transferSize.bytesToWrite);
    m_syncCompletedBytes = 0;
    m_syncTransferredBytes = 0;
    m_syncSecondsLeft.reset();
    assign(m_syncCompletedSummary, m_progressTracker.completedSummary(), Field::syncCompletedSummary);
    assign(m_libraryIndexSyncSummary, LibraryIndexSyncSummary{}, Field::libraryIndexSyncSummary);
    assign(m_syncCompletedFileCount, std::int64_t{0}, Field::syncCompletedFileCount);
    assign(m_syncTotalFileCount, m_progressTracker.expectedFileCount(), Field::syncTotalFileCount);
    assign(m_syncProgress, m_syncTotalFileCount >= 1 ? std::optional(0.0) : std::nullopt, Field::syncProgress);
    setSyncPhase(SyncOperationPhase::preparing);
    setErrorMessage(std::nullopt);
    if (!m_sleepActivity && m_services.beginKeepAwake)
        m_sleepActivity = m_services.beginKeepAwake(kKeepAwakeReason);
    auto [engine, buffer] = beginRsyncOperation(true);
    runSynchronization(std::move(engine), std::move(buffer), m_check);
}

QCoro::Task<> SyncViewModel::runSynchronization(std::shared_ptr<SyncEngine> engine,
    std::shared_ptr<RsyncLineBuffer> buffer, std::shared_ptr<const CheckResult> check)
{
    const QPointer<QObject> self(this);
    try {
        const auto storedNamePlan = co_await prepareRuns(engine);

        const std::optional<std::int64_t> keptVersionBytes = co_await prepareKeptVersions(engine);

        // Before anything changes at the destination, so a run that cannot fit leaves it as it was.
        auto askFreeSpace = [engine] { return engine->destinationFreeBytes(); };
        const std::optional<std::int64_t> freeBytes = co_await inBackground(self, std::move(askFreeSpace));
        if (const auto note = check->transferSize.ensureFits(
                freeBytes, spaceOwnerName(engine->configuration().destination), keptVersionBytes))
            appendProgressLine(*note);

        setSyncPhase(SyncOperationPhase::generatingIndex);
        appendProgressLine("\u2014 Scanning music library \u2014");
        // A damaged file must not stop every backup: it is mirrored as it is, and named.
        m_activeSourceIndexTask.emplace();
        const LocalLibraryManifestGenerationSummary summary = co_await generateSourceIndex(
            m_activeSourceIndexTask->get_token(), LocalLibraryManifestGenerator::UnreadableFiles::leaveOut);
        m_activeSourceIndexTask.reset();
        LibraryIndexSyncSummary indexSummary = m_libraryIndexSyncSummary;
        indexSummary.indexGenerated = true;
        indexSummary.musicBrainzReadyAlbumCount = summary.indexedAlbumCount;
        indexSummary.totalAlbumCount = summary.indexedAlbumCount + summary.skippedFolderCount;
        for (const UnreadableAudioFile& file : summary.unreadableFiles)
            indexSummary.unreadableFiles.push_back(file.relativePath);
        assign(m_libraryIndexSyncSummary, indexSummary, Field::libraryIndexSyncSummary);
        appendProgressLine("Library index generated \u00B7 " + summary.countsText());
        if (const auto skipped = summary.skippedFolderText())
            appendProgressLine(*skipped);
        for (const UnreadableAudioFile& file : summary.unreadableFiles)
            appendProgressLine(file.reason
                + (file.previousEntryKept
                        ? " Its album keeps its previous entry in library.json; the file is copied as it is."
                        : " Its album is left out of library.json; the file is copied as it is."));
        if (storedNamePlan && !storedNamePlan->mappedNames.empty()) {
            const std::filesystem::path index
                = std::filesystem::path(engine->configuration().sourcePath) / LocalLibraryManifest::fileName;
            auto storeIndex = [engine, storedNamePlan, index] {
                if (const auto contents = readFileContents(index))
                    if (const auto stored = storedIndexText(*contents, *storedNamePlan))
                        engine->setStoredIndex(*stored);
            };
            co_await inBackground(self, std::move(storeIndex));
        }

        // An index that neither this run nor the mirror changes needs neither removing nor copying.
        bool indexInPlace = false;
        if (!summary.indexWasUpdated) {
            auto askIndexInPlace = [engine] { return engine->destinationHoldsPublishedIndex(); };
            indexInPlace = co_await inBackground(self, std::move(askIndexInPlace));
        }

        // Nor is there anything to remove where no index is.
        bool destinationHasNoIndex = false;
        if (!indexInPlace) {
            auto askNoIndex = [engine] { return engine->destinationHasNoIndex(); };
            destinationHasNoIndex = co_await inBackground(self, std::move(askNoIndex));
        }

        // Just before the destination changes, with nothing slow left between: the deletions are
        // still the confirmed ones, or nothing changes at all, not even the index. Where neither
        // deletions nor the index are at stake, the mirror's own limit of none already holds.
        if (check->preview.deletionCount() > 0 || (!indexInPlace && !destinationHasNoIndex)) {
            auto checkAgain = [engine] {
                return RsyncPreviewParser::parse(engine->runRsync(RsyncRun::preview(), [](const auto&) {}));
            };
            const SyncPreview current = co_await inBackground(self, std::move(checkAgain));
            if (auto unconfirmed = check->deletions->notConfirmedIn(current); !unconfirmed.empty())
                throw SyncEngineError(SyncEngineError::SourceChangedSinceCheck{std::move(unconfirmed)});
        }

        if (indexInPlace) {
            indexSummary.indexUnchangedAtDestination = true;
            assign(m_libraryIndexSyncSummary, indexSummary, Field::libraryIndexSyncSummary);
            appendProgressLine("Library index unchanged at the destination");
        } else if (destinationHasNoIndex) {
            indexSummary.destinationHadNoIndex = true;
            assign(m_libraryIndexSyncSummary, indexSummary, Field::libraryIndexSyncSummary);
            appendProgressLine("No previous library index at the destination");
        } else {
            setSyncPhase(SyncOperationPhase::invalidatingIndex);
            setProgressTitle("Invalidating previous library index\u2026");
            appendProgressLine("\u2014 Invalidating previous library index \u2014");
            co_await runStep(self, engine, buffer, RsyncRun::indexInvalidation());
            takeBuffer(*buffer, false);
            indexSummary.previousIndexRemoved = true;
            assign(m_libraryIndexSyncSummary, indexSummary, Field::libraryIndexSyncSummary);
            appendProgressLine("Previous destination index removed");
        }

        // A damaged source must not replace a good copy, unless the user says so.
        std::vector<std::string> leftOut;
        for (const DamagedFile& file : check->damagedSources) {
            if (!m_copiesDamagedSources)
                leftOut.push_back(file.path);
            appendProgressLine((m_copiesDamagedSources ? "Copied although the source looks damaged ("
                                                       : "Not copied, the source looks damaged (")
                + file.reason + "): " + file.path);
        }
        engine->leaveOutOfMirror(std::move(leftOut));

        // A check that found nothing to change leaves the mirror nothing to do; the verification
        // still compares both sides.
        if (check->preview.changesNothing()) {
            appendProgressLine("Nothing to copy or delete");
        } else {
            setSyncPhase(SyncOperationPhase::synchronizing);
            setProgressTitle("Synchronizing\u2026");
            m_mirrorStart = std::chrono::steady_clock::now();
            // Every deletion the confirmed check announced, and not one more.
            co_await runStep(self, engine, buffer, RsyncRun::mirror(check->preview.deletionCount(), check->deletions));
            takeBuffer(*buffer, true);
            co_await noteKeptVersions(engine, check);
        }

        if (!indexInPlace) {
            setSyncPhase(SyncOperationPhase::publishingIndex);
            setProgressTitle("Publishing library index\u2026");
            appendProgressLine("\u2014 Publishing library index \u2014");
            co_await runStep(self, engine, buffer, RsyncRun::indexPublication());
            takeBuffer(*buffer, false);
            indexSummary.newIndexPublished = true;
            assign(m_libraryIndexSyncSummary, indexSummary, Field::libraryIndexSyncSummary);
            appendProgressLine("New destination index published");
        }
    } catch (const ViewModelGone&) {
        co_return;
    } catch (...) {
        endSynchronizationWithError(std::current_exception(), false, *buffer);
        co_return;
    }

    m_progressTracker.markAllCompleted();
    publishCompletedSummary();
    assign(m_syncCompletedFileCount, m_syncTotalFileCount, Field::syncCompletedFileCount);
    assign(m_syncProgress, m_syncTotalFileCount >= 1 ? std::optional(1.0) : std::nullopt, Field::syncProgress);
    setSyncPhase(SyncOperationPhase::verifying);
    setProgressTitle("Verifying\u2026");
    appendProgressLine("\u2014 Verification \u2014");
    try {
        const std::string output = co_await runStep(self, engine, buffer, RsyncRun::preview());
        takeBuffer(*buffer, false);
        const SyncPreview remaining = RsyncPreviewParser::parse(output);
        recordSyncOutcome(historyKey(engine->configuration().destination), *check, !remaining.hasChanges(),
            RsyncPreviewParser::totalSize(output).value_or(0));
        m_damagedSourcesKept = m_copiesDamagedSources ? std::vector<DamagedFile>{} : check->damagedSources;
        auto scrub = verifyScrubSlice(engine, buffer);
        std::vector<DamagedFile> scrubbedDamage = co_await std::move(scrub);
        for (DamagedFile& file : scrubbedDamage)
            if (std::ranges::find(m_damagedSourcesKept, file.path, &DamagedFile::path) == m_damagedSourcesKept.end())
                m_damagedSourcesKept.push_back(std::move(file));
        if (!m_damagedSourcesKept.empty()) {
            setSyncPhase(SyncOperationPhase::completedWithDamagedSources);
            setProgressTitle(SyncViewModelTexts::damagedSourcesTitle(m_damagedSourcesKept.size()));
        } else if (!m_libraryIndexSyncSummary.unreadableFiles.empty()) {
            setSyncPhase(SyncOperationPhase::completedWithUnreadableFiles);
            setProgressTitle(
                SyncViewModelTexts::unreadableFilesTitle(m_libraryIndexSyncSummary.unreadableFiles.size()));
            if (remaining.hasChanges())
                appendProgressLine("Verification found items that still differ from the source.");
        } else if (!remaining.hasChanges()) {
            setSyncPhase(SyncOperationPhase::completed);
            setProgressTitle("Synchronization completed");
        } else {
            setSyncPhase(SyncOperationPhase::completedWithRemainingChanges);
            setProgressTitle("Verification found remaining changes");
            appendProgressLine("Verification found items that still differ from the source.");
        }
    } catch (const ViewModelGone&) {
        co_return;
    } catch (...) {
        endSynchronizationWithError(std::current_exception(), true, *buffer);
        co_return;
    }
    finishSynchronization(*buffer);
}

void SyncViewModel::recordSyncOutcome(
    const std::string& destination, const CheckResult& check, bool verified, std::int64_t mirroredBytes)
{
    const std::int64_t now = m_services.clock();
    reportSave(updateSyncHistory([&](SyncHistory& history) {
        DestinationHistory& entry = history[destination];
        if (verified) {
            // Only the user's explicit word lowers what the destination is expected to keep.
            const std::int64_t expected = entry.expectedFileCount().value_or(0);
            entry.referenceFileCount
                = m_massDeletionAllowed ? check.sourceFileCount : std::max(expected, check.sourceFileCount);
            entry.lastVerified = VerifiedSync{now, check.sourceFileCount, mirroredBytes};
            entry.unverifiedSince.reset();
        } else {
            entry.unverifiedSince = now;
        }
    }));
}

void SyncViewModel::endSynchronizationWithError(
    const std::exception_ptr& failure, bool duringVerification, RsyncLineBuffer& buffer)
{
    takeBuffer(buffer, true);
    const FlowError error = FlowError::from(failure);
    if (error.isCancellation) {
        setErrorMessage(std::nullopt);
        setSyncPhase(
            duringVerification ? SyncOperationPhase::verificationStopped : SyncOperationPhase::synchronizationStopped);
        appendProgressLine(duringVerification ? "Synchronization completed, but verification was stopped by the user."
                                              : "Synchronization was stopped by the user.");
        setProgressTitle(duringVerification ? "Verification stopped" : "Synchronization stopped");
    } else {
        const std::string message = duringVerification
            ? "Synchronization completed, but verification failed. " + error.message
            : error.message;
        setSyncPhase(
            duringVerification ? SyncOperationPhase::verificationFailed : SyncOperationPhase::synchronizationFailed);
        setErrorMessage(message);
        setRowFailure(&RowFailures::synchronization, message);
        appendProgressLine(message);
        setProgressTitle(duringVerification ? "Verification failed" : "Synchronization failed");
    }
    finishSynchronization(buffer);
}

FlowOutcome SyncViewModel::synchronizationOutcome() const
{
    switch (m_syncPhase) {
    case SyncOperationPhase::synchronizationStopped:
    case SyncOperationPhase::verificationStopped:
        return FlowOutcome::stoppedAs(m_progressTitle);
    case SyncOperationPhase::completed:
        return {FlowOutcome::Kind::completed, m_progressTitle, syncProgressText().value_or("") + " and verified"};
    case SyncOperationPhase::completedWithRemainingChanges:
        return {
            FlowOutcome::Kind::completedWithSomethingLeft, m_progressTitle, "Some items still differ from the source."};
    case SyncOperationPhase::completedWithUnreadableFiles:
        return {FlowOutcome::Kind::completedWithSomethingLeft, m_progressTitle,
            SyncViewModelTexts::unreadableFilesDetail(m_libraryIndexSyncSummary.unreadableFiles)};
    case SyncOperationPhase::completedWithDamagedSources:
        return {FlowOutcome::Kind::completedWithSomethingLeft, m_progressTitle,
            SyncViewModelTexts::damagedSourcesDetail(m_damagedSourcesKept)};
    default:
        return {FlowOutcome::Kind::failed, m_progressTitle, m_errorMessage.value_or("")};
    }
}

void SyncViewModel::finishSynchronization(RsyncLineBuffer& buffer)
{
    m_outcome = synchronizationOutcome();
    cancelLineFlushLoop();
    takeBuffer(buffer, true);
    assign(m_isSyncing, false, Field::isSyncing);
    m_activeEngine.reset();
    m_sleepActivity.reset();
    m_massDeletionAllowed = false;
    m_copiesDamagedSources = false;
    m_activeSourceIndexTask.reset();
    m_runLocks.reset();
    emit operationFinished();
}

} // namespace vellora
