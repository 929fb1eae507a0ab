#include "BackgroundWork.h"
#include "FlowError.h"
#include "RsyncLineBuffer.h"
#include "SyncViewModel.h"
#include "SyncViewModelTexts.h"
#include "engine/OnlineOnlyFileDetector.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/SourceContents.h"
#include "engine/SyncEngineError.h"

#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace vellora {

const CheckResult& SyncViewModel::checkResult() const
{
    static const CheckResult none;
    return m_check ? *m_check : none;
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
    m_copiesDamagedSources = false;
    setErrorMessage(std::nullopt);
    // It was about the destination or source shown before.
    setRowFailure(&RowFailures::synchronization, std::nullopt);
    resetSyncProgress();
    setSyncPhase(SyncOperationPhase::idle);
}

void SyncViewModel::startCheck()
{
    if (auto run = beginFlow("Check", RunLocks::Claim::destination, m_isChecking, Field::isChecking))
        runCheck(std::move(run->first), std::move(run->second));
}

QCoro::Task<> SyncViewModel::runCheck(std::shared_ptr<SyncEngine> engine, std::shared_ptr<RsyncLineBuffer> buffer)
{
    const QPointer<QObject> self(this);
    std::exception_ptr failure;
    try {
        const auto storedNamePlan = co_await prepareRuns(engine);
        setProgressTitle("Checking for changes\u2026");
        const SourceContents source = co_await listSource(engine);
        const std::string& sourcePath = engine->configuration().sourcePath;

        // Parsed where it ran: the output of a large library's first check is a hundred thousand lines.
        auto previewRun = [engine, buffer] {
            return RsyncPreviewParser::parse(
                engine->runRsync(RsyncRun::preview(), [&buffer](const auto& lines) { buffer->append(lines); }));
        };
        SyncPreview preview = co_await inBackground(self, std::move(previewRun));
        takeBuffer(*buffer, false);
        // A pairing or another process may have switched the folders meanwhile: this preview
        // would be offered for a destination it never looked at.
        const SyncConfiguration& checked = engine->configuration();
        if (m_configuration.destination.id != checked.destination.id
            || m_configuration.sourcePath != checked.sourcePath)
            throw std::runtime_error("The source or the destination changed while the check ran. Check again.");
        if (preview.deletionCount() > 0) {
            auto findUnidentified = [destination = checked.destination] { return unidentifiedDrive(destination); };
            if (const auto drive = co_await inBackground(self, std::move(findUnidentified)))
                throw std::runtime_error(SyncViewModelTexts::unidentifiedDriveRefusal(*drive, preview.deletionCount()));
        }
        auto massDeletion
            = MassDeletion::judge(preview, source.mirroredFileCount, destinationHistory().expectedFileCount());
        // An empty source usually means a drive that is not there: emptying the destination
        // takes the user's explicit word even to be offered.
        if (massDeletion && massDeletion->sourceIsEmpty && !m_massDeletionAllowed)
            throw SyncConfigurationValidator::ValidationError(
                SyncConfigurationValidator::ValidationError::Case::sourceIsEmpty, sourcePath);
        std::optional<std::filesystem::path> localDestination;
        if (checked.destination.kind == DestinationKind::local)
            localDestination = checked.destination.path;
        // One trip to a background thread for what the changed files are (online-only, and how
        // large) and for the deletions the user will confirm. The preview names what is stored;
        // the view of the source under those names reads the same files.
        // A modified file whose source is damaged would replace a good copy: its audio is decoded.
        auto lookAtChanges = [&preview, engine, mirrored = engine->mirroredSourceFolder(), localDestination] {
            return std::tuple{OnlineOnlyFileDetector().countOnlineOnlyFiles(preview.modifiedFiles, mirrored),
                TransferSize::measure(preview, mirrored, localDestination),
                std::make_shared<const ConfirmedDeletions>(preview),
                findDamagedFiles(preview.modifiedFiles, mirrored, [&engine] { return engine->isCancelled(); })};
        };
        auto [onlineOnlyCount, transferSize, deletions, damaged]
            = co_await inBackground(self, std::move(lookAtChanges));
        // A stop that came after rsync had ended still wins: offered anyway, the check would
        // let "sync" go on to synchronize after the user stopped it.
        if (engine->isCancelled())
            throw SyncEngineError(SyncEngineError::Cancelled{});
        std::optional<LookAlikeNames> lookAlikeNames;
        if (storedNamePlan && !storedNamePlan->mappedNames.empty())
            lookAlikeNames = LookAlikeNames{static_cast<std::int64_t>(storedNamePlan->mappedNames.size()),
                storedNamePlan->fileSystem.displayName()};
        setCheckResult(std::make_shared<const CheckResult>(CheckResult{
            .configuration = checked,
            .places = folderPlaces(),
            .preview = std::move(preview),
            .transferSize = std::move(transferSize),
            .sourceFileCount = source.mirroredFileCount,
            .massDeletion = std::move(massDeletion),
            .deletions = std::move(deletions),
            .onlineOnlyModifiedFileCount = onlineOnlyCount,
            .lookAlikeNames = std::move(lookAlikeNames),
            .damagedSources = std::move(damaged),
        }));
        setProgressTitle("Check completed");
        m_outcome = FlowOutcome{FlowOutcome::Kind::completed, "Check completed",
            SyncViewModelTexts::previewNotice(m_check->preview, m_check->transferSize)};
    } catch (const ViewModelGone&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportFlowFailure(failure, "Check", *buffer);
    finishFlow(m_isChecking, Field::isChecking, *buffer);
}

QCoro::Task<std::shared_ptr<const StoredNamePlan>> SyncViewModel::prepareRuns(std::shared_ptr<SyncEngine> engine)
{
    const RsyncVersionInfo localInfo = co_await checkLocalRsync(engine);
    appendProgressLine("Local " + localInfo.displayLine);
    if (const auto remoteInfo = co_await checkRemoteRsync(engine))
        appendProgressLine("Remote " + remoteInfo->displayLine);
    co_await noteDestinationFileSystem(engine);
    auto plan = planStoredNames(engine);
    co_return co_await std::move(plan);
}

QCoro::Task<SourceContents> SyncViewModel::listSource(std::shared_ptr<SyncEngine> engine, bool measuresBytes)
{
    // Before rsync, which would stop at the first name it cannot convert and bury it in its
    // output.
    auto list = [sourcePath = engine->configuration().sourcePath, measuresBytes] {
        return SourceContents::of(sourcePath, measuresBytes);
    };
    SourceContents source = co_await inBackground(QPointer<QObject>(this), std::move(list));
    if (!source.namesNotUtf8.empty())
        throw SourceNamesNotUtf8(source.namesNotUtf8);
    co_return source;
}

void SyncViewModel::reportFlowFailure(
    const std::exception_ptr& failure, const std::string& flow, RsyncLineBuffer& buffer)
{
    takeBuffer(buffer, false);
    const FlowError error = FlowError::from(failure);
    m_outcome = error.isCancellation ? FlowOutcome::stoppedAs(flow + " stopped")
                                     : FlowOutcome{FlowOutcome::Kind::failed, flow + " failed", error.message};
    setErrorMessage(error.isCancellation ? std::nullopt : std::optional(error.message));
    appendProgressLine(error.isCancellation ? flow + " was stopped by the user." : error.message);
    setProgressTitle(m_outcome->title);
}

std::optional<std::pair<std::shared_ptr<SyncEngine>, std::shared_ptr<RsyncLineBuffer>>> SyncViewModel::beginFlow(
    const std::string& flow, RunLocks::Claim claim, bool& running, Field field)
{
    m_outcome.reset();
    if (!canCheck() || refusesConfiguration() || refusesConcurrentRun(claim)) {
        refuseToStart(flow);
        return std::nullopt;
    }
    assign(running, true, field);
    setErrorMessage(std::nullopt);
    setCheckResult(nullptr);
    resetSyncProgress();
    setSyncPhase(SyncOperationPhase::idle);
    return beginRsyncOperation(false);
}

void SyncViewModel::finishFlow(bool& running, Field field, RsyncLineBuffer& buffer)
{
    cancelLineFlushLoop();
    takeBuffer(buffer, false);
    assign(running, false, field);
    m_activeEngine.reset();
    m_runLocks.reset();
    emit operationFinished();
}

} // namespace vellora
