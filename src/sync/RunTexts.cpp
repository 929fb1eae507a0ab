#include "RunTexts.h"

#include "platform/text/ByteCount.h"

#include <algorithm>

namespace vellora::RunTexts {

namespace {
std::string count(std::int64_t value)
{
    return std::to_string(value);
}
} // namespace

std::string counted(std::int64_t value, const char* one, const char* many)
{
    return count(value) + " " + (value == 1 ? one : many);
}

std::string counted(std::size_t value, const char* one, const char* many)
{
    return counted(static_cast<std::int64_t>(value), one, many);
}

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

std::string namedDamagedSources(const std::vector<DamagedFile>& damaged)
{
    return namedDamagedFiles(damaged, "source file looks", "source files look");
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

std::string filesCompleted(std::int64_t count)
{
    return counted(count, "file", "files") + " completed";
}

std::optional<std::string> progressCounter(const MirrorProgress& progress, SyncStage stage)
{
    if (progress.totalFileCount < 1)
        return std::nullopt;
    if (stage >= SyncStage::verifying)
        return filesCompleted(progress.completedFileCount);
    std::string text = count(progress.completedFileCount) + " / " + count(progress.totalFileCount) + " files";
    if (progress.totalBytes > 0)
        text += " \u00B7 " + formatByteCount(progress.completedBytes) + " / " + formatByteCount(progress.totalBytes);
    if (progress.secondsLeft && stage == SyncStage::synchronizing)
        text += " \u00B7 " + timeLeftText(*progress.secondsLeft);
    return text;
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

std::string stoppedByUser(const std::string& flow)
{
    return flow + " was stopped by the user.";
}

std::string storedNamesIgnoredLine(const std::string& run)
{
    return "The names list kept with the synchronization of " + run
        + " names files the program could not have written, so it is ignored: their names are read back from "
          "their look-alikes";
}

} // namespace vellora::RunTexts
