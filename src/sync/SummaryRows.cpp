/*
 * Turns the counts of a check or a finished synchronization into labelled rows and notices.
 * Numbers of files and folders go through the caller's formatter, so the texts here do not settle
 * how digits are grouped. keptVersionsNote() makes the remark that a caller can hand to
 * summaryRows(), and previewNotices() gathers the warnings, with the online-only one last.
 */
#include "SummaryRows.h"

#include "RunTexts.h"
#include "platform/text/ByteCount.h"

namespace vellora {

namespace {
std::string doneOrNot(bool done)
{
    return done ? "Done" : "Not completed";
}

/// An index step, which an index already at the destination makes needless.
std::string indexStep(const LibraryIndexSyncSummary& index, bool done)
{
    return index.indexUnchangedAtDestination ? "Not needed" : doneOrNot(done);
}
} // namespace

std::vector<SummaryRow> summaryRows(const SyncSummary& summary, const std::optional<LibraryIndexSyncSummary>& index,
    SummaryWording wording, const CountFormatter& formatCount, std::optional<std::int64_t> bytesToWrite,
    const std::optional<std::string>& keptNote)
{
    const bool preview = wording == SummaryWording::preview;
    std::vector<SummaryRow> rows;
    if (index) {
        rows.push_back({"Library index generated", doneOrNot(index->indexGenerated)});
        // Both counts are needed for the ratio, so the row is left out when either is missing.
        // With 40 ready albums of 42 it reads "40 / 42".
        if (index->musicBrainzReadyAlbumCount && index->totalAlbumCount)
            rows.push_back({"MusicBrainz-ready albums",
                formatCount(*index->musicBrainzReadyAlbumCount) + " / " + formatCount(*index->totalAlbumCount)});
        if (!index->unreadableFiles.empty())
            rows.push_back({"Unreadable files", RunTexts::unreadableFilesDetail(index->unreadableFiles)});
        // Two cases make the removal needless: there was no index to remove, or the one there is
        // still current.
        rows.push_back({"Previous index removed",
            index->destinationHadNoIndex ? "Not needed" : indexStep(*index, index->previousIndexRemoved)});
    }
    // What a file's earlier copy becomes: kept for a time, or where it was kept.
    const auto keptCount = [&](std::int64_t count) {
        // The note is added only to a count above zero: 3 with "kept 90 days" gives "3 (kept 90
        // days)", while 0 stays "0", as nothing was kept.
        return formatCount(count) + (keptNote && count > 0 ? " (" + *keptNote + ")" : std::string());
    };
    rows.push_back({"New files", formatCount(summary.newFiles)});
    rows.push_back({"Modified files", keptCount(summary.modifiedFiles)});
    rows.push_back({"New folders", formatCount(summary.newFolders)});
    rows.push_back({preview ? "Files to delete" : "Deleted files", keptCount(summary.deletedFiles)});
    rows.push_back({preview ? "Folders to delete" : "Deleted folders", formatCount(summary.deletedFolders)});
    rows.push_back({"System cleanup", formatCount(summary.systemCleanup)});
    if (bytesToWrite)
        rows.push_back({"To write", formatByteCount(*bytesToWrite)});
    // Looks only at whether the index was unchanged. A destination that had no index still needs
    // the new one, so this row then shows "Done" or "Not completed" although the removal shows
    // "Not needed".
    if (index)
        rows.push_back({"New index published", indexStep(*index, index->newIndexPublished)});
    return rows;
}

// Each wording uses its own argument and ignores the other: a preview can only announce the number
// of days, a completed run names the actual folder. Zero or negative days give no note.
std::optional<std::string> keptVersionsNote(
    SummaryWording wording, std::int64_t keptDays, const std::optional<std::string>& keptFolder)
{
    if (wording == SummaryWording::completed)
        return keptFolder ? std::optional("kept in " + *keptFolder) : std::nullopt;
    return keptDays > 0 ? std::optional("kept " + std::to_string(keptDays) + " days") : std::nullopt;
}

std::optional<std::string> onlineOnlyNotice(std::int64_t count, const CountFormatter& formatCount)
{
    // Covers zero and negative counts, so callers can pass their count without testing it first.
    if (count < 1)
        return std::nullopt;
    if (count == 1)
        return "1 modified file is online-only. Dropbox may report a different modification date, so it may be "
               "downloaded and transferred again even if its contents have not changed.";
    return formatCount(count)
        + " modified files are online-only. Dropbox may report different modification dates, so these files may "
          "be downloaded and transferred again even if their contents have not changed.";
}

std::vector<std::string> previewNotices(const std::optional<LookAlikeNames>& lookAlikeNames,
    std::int64_t onlineOnlyCount, const CountFormatter& formatCount, std::int64_t damagedSourceCount)
{
    std::vector<std::string> notices;
    if (damagedSourceCount > 0)
        notices.push_back(formatCount(damagedSourceCount)
            + (damagedSourceCount == 1 ? " modified source file looks damaged"
                                       : " modified source files look damaged"));
    // Needs both a value and a count above zero, so a drive that was examined without finding such
    // names adds no notice.
    if (lookAlikeNames && lookAlikeNames->count > 0)
        notices.push_back(formatCount(lookAlikeNames->count) + (lookAlikeNames->count == 1 ? " name" : " names")
            + " stored with look-alike characters on this " + lookAlikeNames->fileSystem + " drive");
    if (auto notice = onlineOnlyNotice(onlineOnlyCount, formatCount))
        notices.push_back(std::move(*notice));
    return notices;
}

} // namespace vellora
