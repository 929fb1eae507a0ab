#include "SyncViewModelTexts.h"

#include "engine/RsyncRequirements.h"
#include "platform/text/ByteCount.h"
#include "sync/RunTexts.h"

#include <algorithm>

namespace vellora::SyncViewModelTexts {

namespace {
constexpr const char* kSeparator = " \u00B7 ";

std::string count(std::int64_t value)
{
    return std::to_string(value);
}

using RunTexts::counted;
} // namespace

std::string sourceIndexStatusText(bool isIndexingSource, const std::string& progressTitle,
    const std::optional<LocalLibraryManifestGenerationSummary>& summary)
{
    if (isIndexingSource)
        return progressTitle;
    if (!summary)
        return "Creates or updates library.json in the source folder";
    std::string text = summary->countsText();
    if (summary->skippedFolderCount >= 1)
        text += kSeparator + counted(summary->skippedFolderCount, "folder", "folders") + " skipped";
    return text;
}

std::string localRsyncStatusText(const LocalRsyncStatus& status)
{
    using Case = LocalRsyncStatus::Case;
    switch (status.status) {
    case Case::available:
        return "Local   " + status.info->displayLine;
    case Case::tooOld:
        return "Local   rsync " + status.info->version.toString() + " \u2014 requires "
            + RsyncRequirements::minimumLocalVersion.toString() + " or newer";
    case Case::missingIconv:
        return "Local   rsync " + status.info->version.toString() + " \u2014 iconv support required";
    case Case::checking:
        return "Local   detecting external rsync\u2026";
    case Case::unavailable:
        return "Local   rsync not available";
    }
    return {};
}

std::optional<std::string> remoteRsyncStatusText(const RemoteRsyncStatus& status)
{
    using Case = RemoteRsyncStatus::Case;
    switch (status.status) {
    case Case::checking:
        return "Remote  detecting rsync\u2026" + std::string(kSeparator) + status.destinationName;
    case Case::available:
        return "Remote  " + status.info->displayLine + kSeparator + status.destinationName;
    case Case::failed:
        return "Remote  rsync unavailable" + std::string(kSeparator) + status.destinationName;
    case Case::notApplicable:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string remoteRsyncStatusHelp(const RemoteRsyncStatus& status)
{
    if (status.status == RemoteRsyncStatus::Case::failed)
        return status.message;
    return "The selected remote destination uses this rsync executable.";
}

std::optional<std::string> syncProgressText(SyncOperationPhase phase, const MirrorProgress& progress)
{
    if (progress.totalFileCount < 1 || phase == SyncOperationPhase::idle)
        return std::nullopt;
    if (phase >= SyncOperationPhase::verifying)
        return RunTexts::filesCompleted(progress.completedFileCount);
    std::string text = count(progress.completedFileCount) + " / " + count(progress.totalFileCount) + " files";
    if (progress.totalBytes > 0)
        text += " \u00B7 " + formatByteCount(progress.completedBytes) + " / " + formatByteCount(progress.totalBytes);
    if (progress.secondsLeft && phase == SyncOperationPhase::synchronizing)
        text += " \u00B7 " + RunTexts::timeLeftText(*progress.secondsLeft);
    return text;
}

std::string syncConfirmationQuestion(
    const SyncSummary& summary, std::int64_t bytesToWrite, const std::string& destinationName)
{
    std::string question = "Copy " + counted(summary.newFiles, "new file", "new files");
    if (bytesToWrite > 0)
        question += " (" + formatByteCount(bytesToWrite) + ")";
    if (summary.modifiedFiles > 0)
        question += ", update " + count(summary.modifiedFiles);
    return question + " and delete " + count(summary.deletedFiles) + " to " + destinationName + "?";
}

std::string syncConfirmationMessage(const SyncPreview& preview, const std::optional<MassDeletion>& massDeletion,
    const std::optional<std::string>& keptUntil, const std::vector<DamagedFile>& damaged, bool copiesDamaged)
{
    std::string message = massDeletion ? massDeletion->warning() + "\n\n" : "";
    message += "The destination will be updated to match the source.";
    if (!preview.deletedFiles.empty() || !preview.deletedFolders.empty())
        message += "\n\n" + counted(preview.deletedFiles.size(), "file", "files") + " and "
            + counted(preview.deletedFolders.size(), "folder", "folders") + " will be deleted from the destination.";
    if (keptUntil && (!preview.deletedFiles.empty() || !preview.modifiedFiles.empty()))
        message += " The files deleted or replaced can be recovered until " + *keptUntil + ".";
    if (!preview.systemCleanup.empty())
        message
            += "\n\n" + counted(preview.systemCleanup.size(), "system file", "system files") + " will be cleaned up.";
    if (!damaged.empty())
        message += "\n\n" + RunTexts::namedDamagedSources(damaged)
            + (copiesDamaged
                    ? (damaged.size() == 1 ? " It will be copied anyway." : " They will be copied anyway.")
                    : (damaged.size() == 1 ? " It will not be copied; the copy at the destination is kept."
                                           : " They will not be copied; the copies at the destination are kept."));
    return message;
}

} // namespace vellora::SyncViewModelTexts
