/*
 * Builds the sentences of the log, the statuses and the outcomes from their arguments alone,
 * keeping no state between calls. The longer texts are put together from a few shared pieces: a
 * count with its noun, a list cut after three names, and a rounded time left. Wording that depends
 * on a number is chosen here, so callers pass raw counts, sizes and seconds.
 */
#include "RunTexts.h"

#include "platform/text/ByteCount.h"

#include <algorithm>
#include <cmath>

namespace vellora::RunTexts {

namespace {
std::string count(std::int64_t value)
{
    return std::to_string(value);
}
} // namespace

std::string counted(std::int64_t value, const char* one, const char* many)
{
    // Only exactly 1 takes the singular, so zero reads "0 files".
    return count(value) + " " + (value == 1 ? one : many);
}

// Takes container sizes without a cast at the call. With both overloads a plain int is ambiguous,
// so callers pass one of the two types.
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
    // The test also guards the subtraction, which is unsigned and would wrap for a shorter list.
    // Three items end without a remainder, four give "A, B, C and 1 more", and an empty list gives
    // an empty string.
    if (items.size() > kNamed)
        named += " and " + std::to_string(items.size() - kNamed) + " more";
    return named;
}

std::string namedDamagedFiles(const std::vector<DamagedFile>& damaged, const char* one, const char* many)
{
    // All files are worded although three at most are shown, because the remainder is counted from
    // this list's size.
    std::vector<std::string> items;
    for (const DamagedFile& file : damaged)
        items.push_back(file.path + " (" + file.reason + ")");
    return counted(damaged.size(), one, many) + " damaged: " + firstThreeNamed(items) + ".";
}

std::string namedDamagedSources(const std::vector<DamagedFile>& damaged)
{
    // The verb is passed along with the noun so that both agree with the count.
    return namedDamagedFiles(damaged, "source file looks", "source files look");
}

std::string previewNotice(const SyncPreview& preview, const TransferSize& size)
{
    if (!preview.hasChanges())
        return "The destination is up to date.";
    const SyncSummary summary = preview.summary();
    // These three counts are shown even when zero: "0 new · 3 modified · 0 to delete".
    std::string text = count(summary.newFiles) + " new \u00B7 " + count(summary.modifiedFiles) + " modified \u00B7 "
        + count(preview.deletionCount()) + " to delete";
    // Left out when nothing is to be written, as when the changes are deletions alone.
    if (size.bytesToWrite > 0)
        text += " \u00B7 " + formatByteCount(size.bytesToWrite) + " to write";
    return text;
}

std::string timeLeftText(std::int64_t seconds)
{
    if (seconds < 60)
        return "less than a minute left";
    // Rounds to the nearest minute: 89 seconds give 1, 90 give 2.
    const std::int64_t minutes = (seconds + 30) / 60;
    // Tested after rounding, so that "60 min" never appears: 3569 seconds give 59 minutes, while
    // 3570 give 60 and read "about 1 h left".
    if (minutes < 60)
        return "about " + std::to_string(minutes) + " min left";
    const std::string hours = "about " + std::to_string(minutes / 60) + " h";
    // From ten hours on the minutes are dropped, not rounded: 125 minutes read "about 2 h 5 min
    // left", but both 605 and 659 read "about 10 h left".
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
    // Relies on the order in which SyncStage declares its steps: a step placed after verifying
    // shows the completed form too.
    if (stage >= SyncStage::verifying)
        return filesCompleted(progress.completedFileCount);
    std::string text = count(progress.completedFileCount) + " / " + count(progress.totalFileCount) + " files";
    if (progress.totalBytes > 0)
        text += " \u00B7 " + formatByteCount(progress.completedBytes) + " / " + formatByteCount(progress.totalBytes);
    // An estimate may still be set at another stage; it is shown only while the files are being
    // copied.
    if (progress.secondsLeft && stage == SyncStage::synchronizing)
        text += " \u00B7 " + timeLeftText(*progress.secondsLeft);
    return text;
}

std::string syncConfirmationMessage(const SyncPreview& preview, const std::optional<MassDeletion>& massDeletion,
    const std::optional<std::string>& keptUntil, const std::vector<DamagedFile>& damaged, bool copiesDamaged)
{
    // The warning gets a paragraph of its own ahead of everything else, so it is read first.
    std::string message = massDeletion ? massDeletion->warning() + "\n\n" : "";
    message += "The destination will be updated to match the source.";
    // Either list is enough to show both counts, so the text can read "3 files and 0 folders will
    // be deleted".
    if (!preview.deletedFiles.empty() || !preview.deletedFolders.empty())
        message += "\n\n" + counted(preview.deletedFiles.size(), "file", "files") + " and "
            + counted(preview.deletedFolders.size(), "folder", "folders") + " will be deleted from the destination.";
    // Folders alone do not bring this sentence, since it promises the recovery of files. It starts
    // with a space because it carries on the paragraph before it, which is the opening one when
    // files are only replaced.
    if (keptUntil && (!preview.deletedFiles.empty() || !preview.modifiedFiles.empty()))
        message += " The files deleted or replaced can be recovered until " + *keptUntil + ".";
    if (!preview.systemCleanup.empty())
        message
            += "\n\n" + counted(preview.systemCleanup.size(), "system file", "system files") + " will be cleaned up.";
    // The pronoun follows the number of all damaged files, not of the three named at most.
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
    // Leaves the switch for the empty result, so nothing is logged for such a file system.
    case FileSystemFamily::keepsLinuxAttributes:
        break;
    }
    return std::nullopt;
}

std::string unidentifiedDriveRefusal(const std::string& mountPoint, std::int64_t deletions)
{
    // The text states that nothing was changed, so it holds only for a run that stops before its
    // first change.
    return "Nothing is deleted on the drive at " + mountPoint + " (" + count(deletions)
        + " to delete): as this user, the system tells neither which drive it is nor its file system. Nothing "
          "was changed. Synchronize where udev is running, or as a user who may read the drive's device.";
}

std::string damagedSourcesTitle(std::size_t count)
{
    // The parameter hides the helper count() in this function, hence std::to_string.
    return count == 1 ? "1 source file looks damaged; the copy at the destination was kept"
                      : std::to_string(count) + " source files look damaged; the copies at the destination were kept";
}

std::string damagedSourcesDetail(const std::vector<DamagedFile>& damaged)
{
    // The detail always says the files were not copied, so it does not suit a run that copies
    // damaged files anyway.
    return namedDamagedSources(damaged) + (damaged.size() == 1 ? " It was not copied." : " They were not copied.");
}

std::string unreadableFilesTitle(std::size_t count)
{
    return "Synchronization completed with " + std::to_string(count)
        + (count == 1 ? " unreadable file" : " unreadable files");
}

std::string unreadableFilesDetail(const std::vector<std::string>& paths)
{
    // The verb goes by the whole list, also when only three of its paths are named.
    return firstThreeNamed(paths)
        + (paths.size() == 1 ? " could not be read and was copied as it is."
                             : " could not be read and were copied as they are.");
}

std::string stoppedTitle(const std::string& flow)
{
    return flow + " stopped";
}

std::string failedTitle(const std::string& flow)
{
    return flow + " failed";
}

std::string verifiedDetail(std::int64_t files)
{
    return (files >= 1 ? filesCompleted(files) : std::string()) + " and verified";
}

std::string stoppedByUser(const std::string& flow)
{
    return flow + " was stopped by the user.";
}

std::string synchronizationStoppedLine(bool duringVerification)
{
    // Verification comes after the copying, so a stop during it must not read as if the
    // synchronization itself had been cut short.
    return duringVerification ? "Synchronization completed, but verification was stopped by the user."
                              : stoppedByUser("Synchronization");
}

std::string synchronizationFailedLine(const std::string& failure, bool duringVerification)
{
    // The failure's own message stays in both forms, last, so the cause is not lost.
    return duringVerification ? "Synchronization completed, but verification failed. " + failure : failure;
}

std::string testingFiles(std::size_t count)
{
    return "Testing " + counted(count, "file", "files") + " that differ\u2026";
}

std::string comparingContentsSoFar(double fraction, std::optional<std::int64_t> secondsLeft)
{
    // The fraction runs from 0 to 1 and is rounded to a whole percent: 0.396 shows "40 %", and
    // 0.996 already shows "100 %" before the comparison has ended.
    std::string status = std::string(comparingContents) + " " + std::to_string(std::llround(fraction * 100)) + " %";
    if (secondsLeft)
        status += " \u00B7 " + timeLeftText(*secondsLeft);
    return status;
}

std::string heading(const std::string& step)
{
    return "\u2014 " + step + " \u2014";
}

std::string verifyingSliceHeading(std::int64_t slice, std::int64_t sliceCount)
{
    return heading("Verifying contents, slice " + count(slice) + " of " + count(sliceCount));
}

std::string rsyncLine(RsyncEnd end, const std::string& versionLine)
{
    // The version line is expected to name rsync itself; only the end it belongs to is put before
    // it.
    return (end == RsyncEnd::local ? "Local " : "Remote ") + versionLine;
}

std::string storedWithLookAlikes(const std::string& sourcePath, const std::string& storedPath)
{
    return "Stored with look-alike characters: " + sourcePath + " \u2192 " + storedPath;
}

std::string indexCreatedTitle(bool updated)
{
    return updated ? "Library index created" : "Library index is already up to date";
}

std::string indexGenerated(const std::string& counts)
{
    return "Library index generated \u00B7 " + counts;
}

std::string unreadableFileNote(const std::string& reason, bool previousEntryKept)
{
    // The reason must be a complete sentence with its full stop, because a new sentence follows it
    // directly.
    return reason
        + (previousEntryKept ? " Its album keeps its previous entry in library.json; the file is copied as it is."
                             : " Its album is left out of library.json; the file is copied as it is.");
}

std::string damagedSourceNote(const DamagedFile& file, bool copied)
{
    // The path is put last, after the reason in parentheses.
    return (copied ? "Copied although the source looks damaged (" : "Not copied, the source looks damaged (")
        + file.reason + "): " + file.path;
}

std::string changesLeft(std::int64_t changes)
{
    // Noun and verb are chosen together: "1 change is left", "0 changes are left". The parameter
    // is not named count as in the header, because that would hide the helper called here.
    return count(changes) + (changes == 1 ? " change is" : " changes are") + " left for the next synchronization";
}

std::string verifiedByContent(const std::string& detail)
{
    return "Verified by content: " + detail;
}

std::string keptFiles(std::int64_t files, const std::string& folder, std::int64_t days)
{
    // Here too the name files, where the header has count, keeps the helper within reach for the
    // days.
    return "Kept " + counted(files, "deleted or replaced file", "deleted or replaced files") + " in " + folder + " for "
        + count(days) + " days";
}

std::string removedKeptRun(const std::string& run, std::int64_t days)
{
    return "Removed the files kept from the synchronization of " + run + " (older than " + count(days) + " days)";
}

std::string storedNamesIgnoredLine(const std::string& run)
{
    return "The names list kept with the synchronization of " + run
        + " names files the program could not have written, so it is ignored: their names are read back from "
          "their look-alikes";
}

} // namespace vellora::RunTexts
