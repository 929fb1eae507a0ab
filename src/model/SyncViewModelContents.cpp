// The contents verification: every copy at the destination compared with the source by content
// (or a synchronization's slice of them), and what differs judged by its audio on both sides
// before anything is copied.
#include "BackgroundWork.h"
#include "RsyncLineBuffer.h"
#include "SyncViewModel.h"
#include "SyncViewModelTexts.h"
#include "engine/EngineFolders.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/ScrubSlice.h"
#include "engine/SyncEngineError.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vellora {

namespace {
constexpr const char* kKeepAwakeReason = "Vellora Sync is verifying the copies of the music library.";
/// Every file read once a month for a library synchronized daily.
constexpr std::int64_t kDefaultScrubRuns = 30;
constexpr std::chrono::milliseconds kComparisonProgressInterval{500};
} // namespace

void SyncViewModel::startContentsVerification()
{
    // It may copy over damaged copies: the destination and the source are the run's alone.
    auto run = beginFlow(
        "Verification", RunLocks::Claim::destinationAndSource, m_isVerifyingContents, Field::isVerifyingContents);
    if (!run)
        return;
    if (!m_sleepActivity && m_services.beginKeepAwake)
        m_sleepActivity = m_services.beginKeepAwake(kKeepAwakeReason);
    runContentsVerification(std::move(run->first), std::move(run->second));
}

QCoro::Task<> SyncViewModel::runContentsVerification(
    std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer)
{
    const QPointer<QObject> self(this);
    std::exception_ptr failure;
    try {
        co_await prepareRuns(engine);
        setProgressTitle("Comparing contents\u2026");
        appendProgressLine("\u2014 Comparing contents \u2014");
        const SourceContents source = co_await listSource(engine, true);
        engine->compareContents();
        auto compare = [engine, buffer] {
            return RsyncPreviewParser::parse(
                engine->runRsync(RsyncRun::preview(), [&buffer](const auto& lines) { buffer->append(lines); }));
        };
        // rsync says nothing until it has read every file: what its processes have read tells
        // how far it is. Both ends are read here for a local destination; a server reads its own.
        const std::int64_t bytesToRead
            = source.mirroredByteCount * (engine->configuration().destination.kind == DestinationKind::local ? 2 : 1);
        TimeLeftEstimator timeLeft(0, bytesToRead);
        const auto start = std::chrono::steady_clock::now();
        QTimer poll;
        poll.setInterval(kComparisonProgressInterval);
        connect(&poll, &QTimer::timeout, this,
            [&, engine] { publishComparisonProgress(*engine, bytesToRead, timeLeft, start); });
        poll.start();
        const SyncPreview differences = co_await inBackground(self, std::move(compare));
        poll.stop();
        assign(m_syncProgress, std::optional<double>(), Field::syncProgress);
        takeBuffer(*buffer, false);
        if (const std::int64_t pending = differences.summary().fileCount() - differences.summary().modifiedFiles;
            pending > 0)
            appendProgressLine(std::to_string(pending) + (pending == 1 ? " change is" : " changes are")
                + " left for the next synchronization");

        const ContentFindings findings = co_await judgeDifferingFiles(engine, differences.modifiedFiles);
        if (!findings.filesToCopy().empty())
            co_await prepareKeptVersions(engine);
        co_await repairCopies(engine, buffer, findings);

        // What is not at the destination yet was not verified there.
        const std::int64_t comparedFileCount
            = source.mirroredFileCount - static_cast<std::int64_t>(differences.newFiles.size());
        const DestinationProfile& destination = engine->configuration().destination;
        reportSave(updateSyncHistory([&](SyncHistory& history) {
            history[historyKey(destination)].lastContentsVerification
                = ContentsVerification{m_services.clock(), comparedFileCount};
        }));
        m_damagedSourcesKept = findings.damagedSources;
        const std::string detail = findings.detail(comparedFileCount, destination.rsyncTarget());
        m_outcome = FlowOutcome{
            findings.leavesSomething() ? FlowOutcome::Kind::completedWithSomethingLeft : FlowOutcome::Kind::completed,
            findings.title(), detail};
        appendProgressLine(detail);
        setProgressTitle(findings.title());
    } catch (const ViewModelGone&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportFlowFailure(failure, "Verification", *buffer);
    m_sleepActivity.reset();
    finishFlow(m_isVerifyingContents, Field::isVerifyingContents, *buffer);
}

void SyncViewModel::publishComparisonProgress(SyncEngine& engine, std::int64_t bytesToRead, TimeLeftEstimator& timeLeft,
    std::chrono::steady_clock::time_point start)
{
    if (bytesToRead == 0)
        return;
    const std::int64_t read = std::min(engine.bytesReadByRunningChild(), bytesToRead);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timeLeft.record(seconds, 0, read);
    assign(m_syncProgress, std::optional(timeLeft.progress()), Field::syncProgress);
    std::string title = "Comparing contents\u2026 " + std::to_string(std::llround(timeLeft.progress() * 100)) + " %";
    if (const auto left = timeLeft.secondsLeft(seconds))
        title += " \u00B7 " + SyncViewModelTexts::timeLeftText(std::llround(*left));
    setProgressTitle(title);
}

QCoro::Task<std::vector<DamagedFile>> SyncViewModel::verifyScrubSlice(
    std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer)
{
    const std::int64_t sliceCount = scrubRuns();
    if (sliceCount == 0)
        co_return std::vector<DamagedFile>{};
    const DestinationProfile& destination = engine->configuration().destination;
    const ScrubSlice slice{sliceCount, destinationHistory().scrubbedSlices.value_or(0) % sliceCount};
    setProgressTitle("Verifying contents\u2026");
    appendProgressLine("\u2014 Verifying contents, slice " + std::to_string(slice.index + 1) + " of "
        + std::to_string(sliceCount) + " \u2014");
    auto compare = [engine, buffer, slice] {
        const auto files = slice.filesIn(engine->mirroredSourceFolder(), engine->destinationFileSystem().family());
        return std::pair{static_cast<std::int64_t>(files.size()),
            engine->copiesDifferingFrom(files, [&buffer](const auto& lines) { buffer->append(lines); })};
    };
    const auto [fileCount, differing] = co_await inBackground(QPointer<QObject>(this), std::move(compare));
    takeBuffer(*buffer, false);
    const ContentFindings findings = co_await judgeDifferingFiles(engine, differing);
    co_await repairCopies(engine, buffer, findings);
    reportSave(updateSyncHistory([&](SyncHistory& history) {
        DestinationHistory& entry = history[historyKey(destination)];
        entry.scrubbedSlices = entry.scrubbedSlices.value_or(0) + 1;
    }));
    appendProgressLine("Verified by content: " + findings.detail(fileCount, destination.rsyncTarget()));
    co_return findings.keptForDamagedSources();
}

QCoro::Task<> SyncViewModel::repairCopies(
    std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer, const ContentFindings& findings)
{
    for (std::string line : findings.logLines())
        appendProgressLine(std::move(line));
    const std::vector<std::string> copies = findings.filesToCopy();
    if (copies.empty())
        co_return;
    setProgressTitle("Repairing\u2026");
    appendProgressLine("\u2014 Copying the source over the differing copies \u2014");
    auto replace = [engine, buffer, copies] {
        engine->replaceAtDestination(copies, [&buffer](const auto& lines) { buffer->append(lines); });
    };
    co_await inBackground(QPointer<QObject>(this), std::move(replace));
    takeBuffer(*buffer, false);
}

std::int64_t SyncViewModel::scrubRuns() const
{
    return m_configuration.destination.scrubRuns.value_or(kDefaultScrubRuns);
}

std::string SyncViewModel::scrubPolicy() const
{
    const std::int64_t runs = scrubRuns();
    if (runs == 0)
        return "Synchronizations verify no copies by content.";
    if (runs == 1)
        return "Each synchronization verifies every copy by content.";
    return "Each synchronization verifies 1/" + std::to_string(runs) + " of the copies by content: every file once in "
        + std::to_string(runs) + " synchronizations.";
}

bool SyncViewModel::setScrubRuns(std::int64_t runs)
{
    if (isBusy() || runs < 0)
        return false;
    return changeDestinationSetting([runs](DestinationProfile& profile) { profile.scrubRuns = runs; });
}

QCoro::Task<ContentFindings> SyncViewModel::judgeDifferingFiles(
    std::shared_ptr<SyncEngine> engine, std::vector<std::string> paths)
{
    if (paths.empty())
        co_return ContentFindings{};
    setProgressTitle(
        "Testing " + std::to_string(paths.size()) + (paths.size() == 1 ? " file" : " files") + " that differ\u2026");
    const bool isRemote = engine->configuration().destination.kind == DestinationKind::remote;
    // The decoder runs here, so a server's copies are fetched to be judged.
    auto judge = [engine, paths, isRemote, source = engine->mirroredSourceFolder(),
                     destination = engine->configuration().destination.path] {
        const auto stopped = [&engine] { return engine->isCancelled(); };
        std::optional<EmptyTemporaryFolder> fetched;
        if (isRemote) {
            fetched.emplace();
            engine->fetchFromDestination(paths, fetched->path());
        }
        auto findings = ContentFindings::sort(paths, findDamagedFiles(paths, source, stopped),
            findDamagedFiles(paths, fetched ? fetched->path() : destination, stopped));
        if (engine->isCancelled())
            throw SyncEngineError(SyncEngineError::Cancelled{});
        return findings;
    };
    co_return co_await inBackground(QPointer<QObject>(this), std::move(judge));
}

} // namespace vellora
