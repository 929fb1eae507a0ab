#include "CheckRun.h"

#include "RunPreparation.h"
#include "RunTexts.h"
#include "engine/OnlineOnlyFileDetector.h"
#include "engine/RsyncPreviewParser.h"

#include <stdexcept>

namespace vellora {

CheckRun::CheckRun(
    SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events, SyncRequest request)
    : Run(std::move(configuration), std::move(services), std::move(events))
    , m_request(request)
{
}

CheckRun::Result CheckRun::run()
{
    m_context.report().status(RunTexts::checkingRsync);
    try {
        auto found = check();
        m_context.report().status(RunTexts::checkCompleted);
        const std::string notice = RunTexts::previewNotice(found->preview, found->transferSize);
        return {FlowOutcome{FlowOutcome::Kind::completed, RunTexts::checkCompleted, notice}, std::move(found)};
    } catch (...) {
        return {m_context.endEarly("Check", std::current_exception()), nullptr};
    }
}

std::shared_ptr<const CheckResult> CheckRun::check()
{
    SyncEngine& engine = m_context.engine();
    const auto storedNamePlan = prepareRun(m_context);
    m_context.report().status(RunTexts::checkingForChanges);
    const SourceContents source = listSource(m_context);
    const SyncConfiguration& checked = m_context.configuration();

    SyncPreview preview
        = RsyncPreviewParser::parse(engine.runRsync(RsyncRun::preview(), m_context.report().rsyncLines()));
    if (preview.deletionCount() > 0)
        if (const auto drive = engine.unidentifiedDestinationDrive())
            throw std::runtime_error(RunTexts::unidentifiedDriveRefusal(*drive, preview.deletionCount()));
    auto massDeletion
        = MassDeletion::judge(preview, source.mirroredFileCount, m_context.destinationHistory().expectedFileCount());
    // An empty source usually means a drive that is not there: emptying the destination
    // takes the user's explicit word even to be offered.
    if (massDeletion && massDeletion->sourceIsEmpty && !m_request.allowsMassDeletion)
        throw SyncConfigurationValidator::ValidationError(
            SyncConfigurationValidator::ValidationError::Case::sourceIsEmpty, checked.sourcePath);

    // The preview names what is stored; the view of the source under those names reads the same
    // files. A modified file whose source is damaged would replace a good copy: its audio is
    // decoded.
    const std::string mirrored = engine.mirroredSourceFolder();
    const std::int64_t onlineOnlyCount = OnlineOnlyFileDetector().countOnlineOnlyFiles(preview.modifiedFiles, mirrored);
    TransferSize transferSize = TransferSize::measure(preview, mirrored, engine.localDestinationFolder());
    auto deletions = std::make_shared<const ConfirmedDeletions>(preview);
    auto damaged = findDamagedFiles(preview.modifiedFiles, mirrored, [this] { return m_context.isStopped(); });
    // A stop that came after rsync had ended still wins: offered anyway, the check would let
    // "sync" go on to synchronize after the user stopped it.
    m_context.throwIfStopped();

    std::optional<LookAlikeNames> lookAlikeNames;
    if (storedNamePlan && !storedNamePlan->mappedNames.empty())
        lookAlikeNames = LookAlikeNames{
            static_cast<std::int64_t>(storedNamePlan->mappedNames.size()), storedNamePlan->fileSystem.displayName()};
    return std::make_shared<const CheckResult>(CheckResult{
        .configuration = checked,
        .places = FolderPlaces::of(checked, m_context.services().configurationValidator),
        .preview = std::move(preview),
        .transferSize = std::move(transferSize),
        .sourceFileCount = source.mirroredFileCount,
        .massDeletion = std::move(massDeletion),
        .deletions = std::move(deletions),
        .onlineOnlyModifiedFileCount = onlineOnlyCount,
        .lookAlikeNames = std::move(lookAlikeNames),
        .damagedSources = std::move(damaged),
    });
}

} // namespace vellora
