#include "SyncViewModelTexts.h"

#include "engine/RsyncRequirements.h"
#include "platform/text/ByteCount.h"

#include <algorithm>

namespace vellora::SyncViewModelTexts {

namespace {
constexpr const char* kSeparator = " \u00B7 ";

std::string count(std::int64_t value)
{
    return std::to_string(value);
}

/// "1 folder", "2 folders": the count with the noun its number takes.
std::string counted(std::int64_t value, const char* one, const char* many)
{
    return count(value) + " " + (value == 1 ? one : many);
}

std::string counted(std::size_t value, const char* one, const char* many)
{
    return counted(static_cast<std::int64_t>(value), one, many);
}

std::string namedDamagedSources(const std::vector<DamagedFile>& damaged)
{
    return namedDamagedFiles(damaged, "source file looks", "source files look");
}
} // namespace

std::string firstThreeNamed(const std::vector<std::string>& items)
{
    constexpr std::size_t kNamed = 3;
    std::string named;
    for (std::size_t index = 0; index < std::min(items.size(), kNamed); ++index)
        named += (index == 0 ? "" : ", ") + items[index];
    if (items.size() > kNamed)
        named += " and " + std::to_string(items.size() - kNamed) + " more";
    return named;
}

std::string namedDamagedFiles(const std::vector<DamagedFile>& damaged, const char* one, const char* many)
{
    std::vector<std::string> items;
    for (const DamagedFile& file : damaged)
        items.push_back(file.path + " (" + file.reason + ")");
    return counted(damaged.size(), one, many) + " damaged: " + firstThreeNamed(items) + ".";
}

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

std::optional<std::string> syncProgressText(SyncOperationPhase phase, const SyncCounts& counts)
{
    if (counts.totalFiles < 1 || phase == SyncOperationPhase::idle)
        return std::nullopt;
    if (phase >= SyncOperationPhase::verifying)
        return counted(counts.completedFiles, "file", "files") + " completed";
    std::string text = count(counts.completedFiles) + " / " + count(counts.totalFiles) + " files";
    if (counts.totalBytes > 0)
        text += " \u00B7 " + formatByteCount(counts.completedBytes) + " / " + formatByteCount(counts.totalBytes);
    if (counts.secondsLeft && phase == SyncOperationPhase::synchronizing)
        text += " \u00B7 " + timeLeftText(*counts.secondsLeft);
    return text;
}

std::string previewNotice(const SyncPreview& preview, const TransferSize& size)
{
    if (!preview.hasChanges())
        return "The destination is up to date.";
    const SyncSummary summary = preview.summary();
    std::string text = count(summary.newFiles) + " new \u00B7 " + count(summary.modifiedFiles) + " modified \u00B7 "
        + count(preview.deletionCount()) + " to delete";
    if (size.bytesToWrite > 0)
        text += " \u00B7 " + formatByteCount(size.bytesToWrite) + " to write";
    return text;
}

std::string timeLeftText(std::int64_t seconds)
{
    if (seconds < 60)
        return "less than a minute left";
    const std::int64_t minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return "about " + std::to_string(minutes) + " min left";
    const std::string hours = "about " + std::to_string(minutes / 60) + " h";
    return minutes % 60 == 0 || minutes >= 600 ? hours + " left"
                                               : hours + " " + std::to_string(minutes % 60) + " min left";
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
        message += "\n\n" + namedDamagedSources(damaged)
            + (copiesDamaged
                    ? (damaged.size() == 1 ? " It will be copied anyway." : " They will be copied anyway.")
                    : (damaged.size() == 1 ? " It will not be copied; the copy at the destination is kept."
                                           : " They will not be copied; the copies at the destination are kept."));
    return message;
}

std::optional<std::string> fileSystemNote(const FileSystemType& fileSystem)
{
    const std::string lead = "Destination file system: " + fileSystem.displayName() + " \u00B7 ";
    switch (fileSystem.family()) {
    case FileSystemFamily::fat:
    case FileSystemFamily::exfat:
        return lead + "times compared within 2 seconds; owners, permissions and symbolic links are not copied";
    case FileSystemFamily::ntfs:
        return lead + "owners and permissions are not copied";
    case FileSystemFamily::keepsLinuxAttributes:
        break;
    }
    return std::nullopt;
}

std::string unidentifiedDriveRefusal(const std::string& mountPoint, std::int64_t deletions)
{
    return "Nothing is deleted on the drive at " + mountPoint + " (" + count(deletions)
        + " to delete): as this user, the system tells neither which drive it is nor its file system. Nothing "
          "was changed. Synchronize where udev is running, or as a user who may read the drive's device.";
}

std::string damagedSourcesTitle(std::size_t count)
{
    return count == 1 ? "1 source file looks damaged; the copy at the destination was kept"
                      : std::to_string(count) + " source files look damaged; the copies at the destination were kept";
}

std::string damagedSourcesDetail(const std::vector<DamagedFile>& damaged)
{
    return namedDamagedSources(damaged) + (damaged.size() == 1 ? " It was not copied." : " They were not copied.");
}

std::string unreadableFilesTitle(std::size_t count)
{
    return "Synchronization completed with " + std::to_string(count)
        + (count == 1 ? " unreadable file" : " unreadable files");
}

std::string unreadableFilesDetail(const std::vector<std::string>& paths)
{
    return firstThreeNamed(paths)
        + (paths.size() == 1 ? " could not be read and was copied as it is."
                             : " could not be read and were copied as they are.");
}

} // namespace vellora::SyncViewModelTexts
