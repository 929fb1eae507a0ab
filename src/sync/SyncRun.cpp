/*
 * Carries out what an earlier check planned, and then compares both sides. run() calls
 * synchronize(), which prepares the run, generates the index, confirms the deletions, removes the
 * old index where needed, mirrors and publishes the new index; verify() then records the result in
 * the destination's history and may check a slice of the contents. Either phase can end by an
 * exception, which endEarly() turns into a stopped or failed ending. The phases share one Result,
 * the engine of the context and the check, while the progress counter has its own lock.
 */
#include "SyncRun.h"

#include "ContentsComparison.h"
#include "DestinationSettings.h"
#include "FlowError.h"
#include "KeptVersionsSteps.h"
#include "RunPreparation.h"
#include "RunTexts.h"
#include "StoredIndex.h"
#include "config/DestinationTitle.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/ScrubSlice.h"
#include "engine/SyncEngineError.h"
#include "library/LocalLibraryManifest.h"
#include "platform/files/FileContents.h"

#include <algorithm>

namespace vellora {

// The counter is built from `m_check`, since `check` has been moved from by then. This requires a
// check that is not null, and `m_check` declared before `m_counter`, because members are
// initialized in the order of their declaration.
SyncRun::SyncRun(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events,
    std::shared_ptr<const CheckResult> check, SyncRequest request)
    : Run(std::move(configuration), std::move(services), std::move(events))
    , m_check(std::move(check))
    , m_request(request)
    , m_counter(m_check->carriedOut(request.copiesDamagedSources), m_check->transferSize)
{
}

MirrorProgress SyncRun::progress() const
{
    // The callback that counts rsync's lines changes the counter under the same lock, so the
    // progress is never read halfway through a batch.
    const std::lock_guard guard(m_counterLock);
    return m_counter.progress(secondsIntoMirror());
}

SyncRun::Result SyncRun::run()
{
    Result result;
    m_context.report().status(RunTexts::checkingRsync);
    try {
        // Steps completed before a failure stay noted in `result`, which is why it is filled by
        // reference instead of being returned by synchronize().
        synchronize(result);
    } catch (...) {
        endEarly(result, std::current_exception(), false);
        result.progress = progress();
        return result;
    }
    {
        // The inner block gives the lock back before progress() takes it again. Marking everything
        // completed is right only here, after synchronize() has returned without an exception.
        const std::lock_guard guard(m_counterLock);
        m_counter.markAllCompleted();
    }
    result.progress = progress();
    m_context.report().with([&](RunEvents& events) { events.mirrorProgressed(result.progress); });
    startStep(SyncStage::verifying, RunTexts::verifying);
    m_context.report().log(RunTexts::heading("Verification"));
    try {
        verify(result);
    } catch (...) {
        endEarly(result, std::current_exception(), true);
        return result;
    }
    // Reached only when verify() has set the ending and the title, from which the full outcome is
    // made.
    result.outcome = outcomeOf(result);
    return result;
}

void SyncRun::synchronize(Result& result)
{
    SyncEngine& engine = m_context.engine();
    const CheckResult& check = *m_check;
    const auto storedNamePlan = prepareRun(m_context);
    const std::int64_t keptDays = keptVersionDaysOf(m_context.configuration().destination);
    const std::optional<std::int64_t> keptVersionBytes = prepareKeptVersions(m_context, keptDays);

    // Before anything changes at the destination, so a run that cannot fit leaves it as it was.
    if (const auto note = check.transferSize.ensureFits(
            engine.destinationFreeBytes(), spaceOwnerName(m_context.configuration().destination), keptVersionBytes))
        m_context.report().log(*note);

    // Generated in the source before the index questions below, because the summary tells whether
    // this run changed the index.
    const LocalLibraryManifestGenerationSummary summary = generateIndex();
    changeIndexSteps(result, [&summary](LibraryIndexSyncSummary& index) {
        index.indexGenerated = true;
        index.musicBrainzReadyAlbumCount = summary.indexedAlbumCount;
        // The total counts the albums in the index and the folders left out of it: 40 indexed and
        // 2 skipped make 42.
        index.totalAlbumCount = summary.indexedAlbumCount + summary.skippedFolderCount;
        for (const UnreadableAudioFile& file : summary.unreadableFiles)
            index.unreadableFiles.push_back(file.relativePath);
    });
    // Needed only when the plan maps at least one name. If the index cannot be read, or
    // storedIndexText() has nothing to change, the engine is given no separate index.
    if (storedNamePlan && !storedNamePlan->mappedNames.empty()) {
        const auto index = std::filesystem::path(m_context.configuration().sourcePath) / LocalLibraryManifest::fileName;
        if (const auto contents = readFileContents(index))
            if (const auto stored = storedIndexText(*contents, *storedNamePlan))
                engine.setStoredIndex(*stored);
    }

    // An index that neither this run nor the mirror changes needs neither removing nor copying,
    // nor is there anything to remove where no index is.
    const bool indexInPlace = !summary.indexWasUpdated && engine.destinationHoldsPublishedIndex();
    // An index in place settles the question, so the engine is asked only when there is none. The
    // two flags are never both true, which gives the three cases below.
    const bool destinationHasNoIndex = !indexInPlace && engine.destinationHasNoIndex();

    // Just before the destination changes, with nothing slow left between: the deletions are
    // still the confirmed ones, or nothing changes at all, not even the index. Where neither
    // deletions nor the index are at stake, the mirror's own limit of none already holds.
    if (check.preview.deletionCount() > 0 || (!indexInPlace && !destinationHasNoIndex))
        requireConfirmedDeletions();

    if (indexInPlace) {
        changeIndexSteps(result, [](LibraryIndexSyncSummary& index) { index.indexUnchangedAtDestination = true; });
        m_context.report().log(RunTexts::indexUnchangedAtDestination);
    } else if (destinationHasNoIndex) {
        changeIndexSteps(result, [](LibraryIndexSyncSummary& index) { index.destinationHadNoIndex = true; });
        m_context.report().log(RunTexts::noIndexAtDestination);
    } else {
        // The old index goes before the mirror changes any file and the new one comes after it. A
        // run that breaks off in between leaves the destination without an index rather than with
        // one that describes other files.
        startStep(SyncStage::invalidatingIndex, RunTexts::invalidatingIndex);
        m_context.report().log(RunTexts::heading("Invalidating previous library index"));
        engine.runRsync(RsyncRun::indexInvalidation(), m_context.report().rsyncLines());
        changeIndexSteps(result, [](LibraryIndexSyncSummary& index) { index.previousIndexRemoved = true; });
        m_context.report().log(RunTexts::previousIndexRemoved);
    }

    mirror(result);

    // Also reached when the mirror had nothing to do, as the index can change while no other file
    // does. An exception in the mirror skips it.
    if (!indexInPlace) {
        startStep(SyncStage::publishingIndex, RunTexts::publishingIndex);
        m_context.report().log(RunTexts::heading("Publishing library index"));
        engine.runRsync(RsyncRun::indexPublication(), m_context.report().rsyncLines());
        changeIndexSteps(result, [](LibraryIndexSyncSummary& index) { index.newIndexPublished = true; });
        m_context.report().log(RunTexts::newIndexPublished);
    }
}

// Passes the stop token on, so a long scan can be stopped, and shows the generator's messages as
// status. The log lines are collected first and logged together: the counts, the skipped folders
// if any, then a note for each unreadable file.
LocalLibraryManifestGenerationSummary SyncRun::generateIndex()
{
    startStep(SyncStage::generatingIndex, RunTexts::updatingIndex);
    m_context.report().log(RunTexts::heading("Scanning music library"));
    // A damaged file must not stop every backup: it is mirrored as it is, and named.
    const auto summary = m_context.services().sourceIndexGenerator.generate(
        m_context.configuration().sourcePath,
        [this](const std::string& message) { m_context.report().status(message); }, m_context.stopToken(),
        LocalLibraryManifestGenerator::UnreadableFiles::leaveOut);
    std::vector<std::string> lines{RunTexts::indexGenerated(summary.countsText())};
    if (const auto skipped = summary.skippedFolderText())
        lines.push_back(*skipped);
    for (const UnreadableAudioFile& file : summary.unreadableFiles)
        lines.push_back(RunTexts::unreadableFileNote(file.reason, file.previousEntryKept));
    m_context.report().log(lines);
    return summary;
}

// Runs rsync's preview once more and compares its deletions with those of the check. It changes
// nothing itself and must come before the first changing step, since its exception is what keeps a
// source altered since the check from deleting more than was confirmed. The preview's lines are
// discarded here, so they do not appear in the log.
void SyncRun::requireConfirmedDeletions()
{
    const SyncPreview current
        = RsyncPreviewParser::parse(m_context.engine().runRsync(RsyncRun::preview(), [](const auto&) {}));
    if (auto unconfirmed = m_check->deletions->notConfirmedIn(current); !unconfirmed.empty())
        throw SyncEngineError(SyncEngineError::SourceChangedSinceCheck{std::move(unconfirmed)});
}

void SyncRun::mirror(Result& result)
{
    SyncEngine& engine = m_context.engine();
    const CheckResult& check = *m_check;
    // A damaged source must not replace a good copy, unless the user says so.
    std::vector<std::string> leftOut;
    std::vector<std::string> notes;
    // Each damaged source gets a note in the log in either case; only the list of files to leave
    // out depends on the request.
    for (const DamagedFile& file : check.damagedSources) {
        if (!m_request.copiesDamagedSources)
            leftOut.push_back(file.path);
        notes.push_back(RunTexts::damagedSourceNote(file, m_request.copiesDamagedSources));
    }
    m_context.report().log(notes);
    // Handed over before the early return below, so the engine has the list even when no mirror
    // run follows.
    engine.leaveOutOfMirror(std::move(leftOut));

    // A check that found nothing to change leaves the mirror nothing to do; the verification
    // still compares both sides.
    if (check.preview.changesNothing()) {
        m_context.report().log(RunTexts::nothingToChange);
        return;
    }
    startStep(SyncStage::synchronizing, RunTexts::synchronizing);
    // Set right before rsync starts, as the seconds given to the counter are measured from here.
    m_mirrorStart = std::chrono::steady_clock::now();
    const auto countLines = [this](const std::vector<std::string>& output) {
        // The counter works on a copy of the output, and what `lines` holds afterwards is logged.
        // When that is empty, only the progress is reported.
        std::vector<std::string> lines = output;
        MirrorProgress progress;
        {
            const std::lock_guard guard(m_counterLock);
            // One reading of the clock serves both calls, so the count and the progress refer to
            // the same moment.
            const double seconds = secondsIntoMirror();
            m_counter.count(lines, seconds);
            progress = m_counter.progress(seconds);
        }
        // Sent after the lock is released, so a receiver that asks for progress() in its handler
        // does not wait for a lock its own thread holds.
        m_context.report().with([&](RunEvents& events) {
            events.mirrorProgressed(progress);
            if (!lines.empty())
                events.logged(lines);
        });
    };
    // Every deletion the confirmed check announced, and not one more.
    engine.runRsync(RsyncRun::mirror(check.preview.deletionCount(), check.deletions), countLines);
    // Noted only after rsync has returned without an exception. A run that had nothing to change
    // has already left, so its result names no folder.
    result.keptVersionsFolder
        = noteKeptVersions(m_context, check.preview, keptVersionDaysOf(m_context.configuration().destination));
}

// Uses a second preview as the proof: if rsync finds nothing left to change, the two sides agree.
// The history is updated before the contents are examined, so a stop or failure in the later slice
// does not undo what this comparison showed.
void SyncRun::verify(Result& result)
{
    SyncEngine& engine = m_context.engine();
    const CheckResult& check = *m_check;
    const std::string output = engine.runRsync(RsyncRun::preview(), m_context.report().rsyncLines());
    const SyncPreview remaining = RsyncPreviewParser::parse(output);
    const bool verified = !remaining.hasChanges();
    const std::int64_t mirroredBytes = RsyncPreviewParser::totalSize(output).value_or(0);
    // Taken once, so the history entry uses the same time whichever branch is taken.
    const std::int64_t now = m_context.now();
    m_context.updateDestinationHistory([&](DestinationHistory& entry) {
        if (verified) {
            // Only the user's explicit word lowers what the destination is expected to keep.
            const std::int64_t expected = entry.expectedFileCount().value_or(0);
            // Without mass deletion allowed the number can only rise: 10,000 expected and 9,000 in
            // the source keep 10,000, while 12,000 in the source raise it to 12,000. With it
            // allowed, 9,000 becomes the new reference.
            entry.referenceFileCount
                = m_request.allowsMassDeletion ? check.sourceFileCount : std::max(expected, check.sourceFileCount);
            entry.lastVerified = VerifiedSync{now, check.sourceFileCount, mirroredBytes};
            entry.unverifiedSince.reset();
        } else {
            // Leaves `lastVerified` as it is, so the history can show both the last good
            // synchronization and the later one that left differences.
            entry.unverifiedSince = now;
        }
    });

    result.damagedSourcesKept = m_request.copiesDamagedSources ? std::vector<DamagedFile>{} : check.damagedSources;
    // The slice can find a file that the check had already named. Comparing the paths keeps it
    // from being listed and counted twice.
    for (DamagedFile& file : verifyScrubSlice())
        if (std::ranges::find(result.damagedSourcesKept, file.path, &DamagedFile::path)
            == result.damagedSourcesKept.end())
            result.damagedSourcesKept.push_back(std::move(file));

    std::string title;
    // The order is a ranking, as a run has just one ending: damaged sources come before unreadable
    // files, and both before the result of the comparison. A run can therefore be verified and
    // still end with something left.
    if (!result.damagedSourcesKept.empty()) {
        result.ending = SyncStage::completedWithDamagedSources;
        title = RunTexts::damagedSourcesTitle(result.damagedSourcesKept.size());
    } else if (!result.indexSummary.unreadableFiles.empty()) {
        result.ending = SyncStage::completedWithUnreadableFiles;
        title = RunTexts::unreadableFilesTitle(result.indexSummary.unreadableFiles.size());
        if (!verified)
            m_context.report().log(RunTexts::stillDiffers);
    } else if (verified) {
        result.ending = SyncStage::completed;
        title = RunTexts::synchronizationCompleted;
    } else {
        result.ending = SyncStage::completedWithRemainingChanges;
        title = RunTexts::remainingChanges;
        m_context.report().log(RunTexts::stillDiffers);
    }
    // Only the title is set here; outcomeOf() reads it and adds the kind and the detail.
    result.outcome.title = title;
    m_context.report().status(title);
}

std::vector<DamagedFile> SyncRun::verifyScrubSlice()
{
    const std::int64_t sliceCount = scrubRunsOf(m_context.configuration().destination);
    // Zero slices mean that no contents are checked. Leaving here also keeps the remainder below
    // from dividing by zero.
    if (sliceCount == 0)
        return {};
    SyncEngine& engine = m_context.engine();
    // Each run takes the next slice and starts over after the last. With 30 slices and 64 done so
    // far, 64 % 30 gives index 4, which the log calls slice 5 of 30.
    const ScrubSlice slice{sliceCount, m_context.destinationHistory().scrubbedSlices.value_or(0) % sliceCount};
    m_context.report().status(RunTexts::verifyingContents);
    m_context.report().log(RunTexts::verifyingSliceHeading(slice.index + 1, sliceCount));
    const auto files = slice.filesIn(engine.mirroredSourceFolder(), engine.destinationFileSystem().family());
    const auto differing = engine.copiesDifferingFrom(files, m_context.report().rsyncLines());
    const ContentFindings findings = judgeDifferingFiles(m_context, differing);
    repairCopies(m_context, findings);
    // Counted only after the comparison and the repair have returned. If either throws, the number
    // stays the same and the next run takes this slice again. The number is a running total that
    // is not wrapped here; the remainder is taken when a slice is chosen.
    m_context.updateDestinationHistory(
        [](DestinationHistory& entry) { entry.scrubbedSlices = entry.scrubbedSlices.value_or(0) + 1; });
    m_context.report().log(RunTexts::verifiedByContent(
        findings.detail(static_cast<std::int64_t>(files.size()), m_context.configuration().destination.rsyncTarget())));
    return findings.keptForDamagedSources();
}

// Every change of the index steps goes through here, so that the receiver is told of each one with
// the complete summary and not just the altered part.
void SyncRun::changeIndexSteps(Result& result, const std::function<void(LibraryIndexSyncSummary&)>& change)
{
    change(result.indexSummary);
    m_context.report().with([&](RunEvents& events) { events.indexStepsChanged(result.indexSummary); });
}

void SyncRun::startStep(SyncStage step, const std::string& status)
{
    // Reports the step and its status within one call, the step first.
    m_context.report().with([&](RunEvents& events) {
        events.stepStarted(step);
        events.statusChanged(status);
    });
}

// Called from a catch block with the current exception. It tells a cancellation from a real
// failure and sets both ending and outcome, so the caller can return the result as it is. The flag
// picks the wording and the ending for the phase that was interrupted.
void SyncRun::endEarly(Result& result, const std::exception_ptr& failure, bool duringVerification)
{
    const FlowError error = FlowError::from(failure);
    const std::string flow = duringVerification ? "Verification" : "Synchronization";
    std::string line;
    if (error.isCancellation) {
        result.ending = duringVerification ? SyncStage::verificationStopped : SyncStage::synchronizationStopped;
        result.outcome = FlowOutcome::stoppedAs(RunTexts::stoppedTitle(flow));
        line = RunTexts::synchronizationStoppedLine(duringVerification);
    } else {
        result.ending = duringVerification ? SyncStage::verificationFailed : SyncStage::synchronizationFailed;
        line = RunTexts::synchronizationFailedLine(error.message, duringVerification);
        // A failure carries its log line as the outcome's detail too, so the reason is seen
        // outside the log.
        result.outcome = FlowOutcome{FlowOutcome::Kind::failed, RunTexts::failedTitle(flow), line};
    }
    m_context.report().log(line);
    m_context.report().status(result.outcome.title);
}

FlowOutcome SyncRun::outcomeOf(const Result& result) const
{
    const std::string& title = result.outcome.title;
    switch (result.ending) {
    case SyncStage::completed:
        // With no files to transfer in the totals the detail is given 0, whatever the counter
        // holds as completed.
        return {FlowOutcome::Kind::completed, title,
            RunTexts::verifiedDetail(result.progress.totalFileCount >= 1 ? result.progress.completedFileCount : 0)};
    case SyncStage::completedWithRemainingChanges:
        return {FlowOutcome::Kind::completedWithSomethingLeft, title, RunTexts::someItemsStillDiffer};
    case SyncStage::completedWithUnreadableFiles:
        return {FlowOutcome::Kind::completedWithSomethingLeft, title,
            RunTexts::unreadableFilesDetail(result.indexSummary.unreadableFiles)};
    case SyncStage::completedWithDamagedSources:
        return {FlowOutcome::Kind::completedWithSomethingLeft, title,
            RunTexts::damagedSourcesDetail(result.damagedSourcesKept)};
    // Any other ending keeps the outcome it already has, such as the one endEarly() sets.
    default:
        return result.outcome;
    }
}

double SyncRun::secondsIntoMirror() const
{
    // The steady clock does not jump when the computer's time is set. Seconds are kept with their
    // fraction, so 1,500 milliseconds give 1.5.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_mirrorStart).count();
}

} // namespace vellora
