/*
 * Checks how the text rsync prints becomes data, and how that data drives a progress figure. Item
 * lines made of a code, a bar and a path are sorted by kind into a preview; the same item reader
 * also takes a completed format that ends in a byte count. A tracker is built from a preview and
 * then told of finished paths, so its totals depend on what the preview listed. Running totals and
 * the closing size line are read by separate functions, which have to give nothing for lines of
 * another shape.
 */
#include "RowName.h"
#include "engine/RsyncItem.h"
#include "engine/RsyncPreviewParser.h"
#include "engine/RsyncProgressTracker.h"
#include "engine/RsyncTransferProgress.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using Paths = std::vector<std::string>;

TEST(RsyncPreviewParserTest, SortsEachShapeIntoItsKind)
{
    const std::string output = "sending incremental file list\n"
                               ">f+++++++++|Artist/Album/01 New.flac\n"
                               ">f..t......|Artist/Album/02 Changed.flac\n"
                               "cd+++++++++|Artist/New Album/\n"
                               "*deleting  |Old Artist/\n"
                               "*deleting  |Artist/Album/03 Gone.flac\n"
                               "*deleting  |Artist/Album/._03 Gone.flac\n"
                               "*deleting  |.DS_Store\n"
                               "\n"
                               "sent 1,234 bytes  received 56 bytes  2,580.00 bytes/sec\n";
    const SyncPreview preview = RsyncPreviewParser::parse(output);
    EXPECT_EQ(preview.newFiles, Paths{"Artist/Album/01 New.flac"});
    EXPECT_EQ(preview.modifiedFiles, Paths{"Artist/Album/02 Changed.flac"});
    EXPECT_EQ(preview.newFolders, Paths{"Artist/New Album/"});
    EXPECT_EQ(preview.deletedFolders, Paths{"Old Artist/"});
    EXPECT_EQ(preview.deletedFiles, Paths{"Artist/Album/03 Gone.flac"});
    // A deletion that is system clutter goes here and not into deletedFiles or deletedFolders as
    // well. The exact comparisons above would fail if one of these two paths were listed twice.
    EXPECT_EQ(preview.systemCleanup, (Paths{"Artist/Album/._03 Gone.flac", ".DS_Store"}));
    // fileCount leaves out new and deleted folders: 1 new + 1 modified + 1 deleted + 2 cleanup =
    // 5, although seven items were listed.
    EXPECT_EQ(preview.summary().fileCount(), 5);
    // The figures stand in the order new files, modified files, new folders, deleted files,
    // deleted folders, system cleanup. Swapping two fields of the summary would still compile, so
    // the cleanup count of 2 is the one figure here that shows a wrong order.
    EXPECT_EQ(preview.summary(), (SyncSummary{1, 1, 1, 1, 1, 2}));
    EXPECT_TRUE(preview.hasChanges());
}

// Times and permissions that change on items which stay show in no count, but a mirror still has
// work to do for them.
TEST(RsyncPreviewParserTest, AttributeUpdatesLeaveTheCountsButAreWorkForAMirror)
{
    const SyncPreview preview = RsyncPreviewParser::parse("sending incremental file list\n"
                                                          ".d..t......|./\n"
                                                          ".f...p.....|Artist/Album/01.flac\n"
                                                          "\n"
                                                          "sent 1,234 bytes  received 56 bytes  2,580.00 bytes/sec\n"
                                                          "total size is 10  speedup is 1.00 (DRY RUN)\n");
    EXPECT_FALSE(preview.hasChanges());
    // The folder line and the file line each add one. hasChanges ignores this number and
    // changesNothing does not, which is why both return false for the same preview.
    EXPECT_EQ(preview.attributeUpdates, 2);
    EXPECT_FALSE(preview.changesNothing());
    EXPECT_TRUE(RsyncPreviewParser::parse("sending incremental file list\n\nsent 1 bytes\n").changesNothing());
}

// Links, devices and specials count as files, as the source's listing counts them; a drive's
// Spotlight index and trash are clutter with everything in them.
TEST(RsyncPreviewParserTest, ReadsRemoteCodesAndCountsEveryItemThatIsNotAFolderAsAFile)
{
    // The arrow may point either way, and the plus signs are what mark an item as new: cL+++++++++
    // is a new file while cLc........ is a modified one. By the same rule cd..t...... is no new
    // folder. The hard link line and the line without a bar show up in neither file list.
    const SyncPreview preview = RsyncPreviewParser::parse("<f+++++++++|new.flac\n"
                                                          "<f.st......|changed.flac\n"
                                                          "cd..t......|Artist/\n"
                                                          "cL+++++++++|link\n"
                                                          "cLc........|moved link\n"
                                                          "cD+++++++++|device\n"
                                                          "cS+++++++++|fifo\n"
                                                          "hf+++++++++|hard => new.flac\n"
                                                          ">fno-separator\n"
                                                          "*deleting  |a *deleting b.flac\n"
                                                          "*deleting  |.Spotlight-V100/Store-V2/0/store.db\n"
                                                          "*deleting  |.Spotlight-V100/\n"
                                                          "*deleting  |Disk/.Trashes/501/old.flac\n");
    EXPECT_EQ(preview.newFiles, (Paths{"new.flac", "link", "device", "fifo"}));
    EXPECT_EQ(preview.modifiedFiles, (Paths{"changed.flac", "moved link"}));
    EXPECT_TRUE(preview.newFolders.empty());
    // The word *deleting is a code only at the start of a line. Here it is also part of the name,
    // and the path has to survive whole.
    EXPECT_EQ(preview.deletedFiles, Paths{"a *deleting b.flac"});
    // Clutter is recognised by any component of the path, not just the last: store.db and old.flac
    // have ordinary names and are here because of the folder above them. A folder, with its
    // closing slash, lands in the same list.
    EXPECT_EQ(preview.systemCleanup,
        (Paths{".Spotlight-V100/Store-V2/0/store.db", ".Spotlight-V100/", "Disk/.Trashes/501/old.flac"}));
    EXPECT_FALSE(RsyncPreviewParser::parse("sending incremental file list\n\n").hasChanges());
}

/// What a completed line reads as: its path, the line the log shows, and the bytes.
struct CompletedItem {
    std::string path;
    // The line as printed, without the last bar and the byte count behind it.
    std::string displayLine;
    std::int64_t bytes;
    // Lets EXPECT_EQ compare two optionals of this type field by field.
    friend bool operator==(const CompletedItem&, const CompletedItem&) = default;
};

struct CompletedCase {
    const char* name;
    const char* line;
    std::optional<CompletedItem> expected;

    // GoogleTest finds this friend through the argument's type and prints the row's name in place
    // of a dump of its bytes.
    friend void PrintTo(const CompletedCase& row, std::ostream* out) { *out << row.name; }
};

class RsyncCompletedItemTest : public ::testing::TestWithParam<CompletedCase> { };

TEST_P(RsyncCompletedItemTest, ReadsPathDisplayLineAndBytes)
{
    // The bytes are dereferenced only when an item was read, so each line accepted in the
    // completed format has to carry a count. A refused line becomes nullopt and is compared as
    // such.
    const auto item = RsyncItem::read(GetParam().line, RsyncItem::Format::completed);
    EXPECT_EQ(item ? std::optional(CompletedItem{std::string(item->path), std::string(item->displayLine), *item->bytes})
                   : std::nullopt,
        GetParam().expected);
}

// The first bar ends the code and the last one starts the byte count, so a path may hold bars of
// its own: A|B.flac|0 gives the path A|B.flac and 0 bytes. A zero count is valid, but a missing,
// non-numeric or overflowing one refuses the entire line; 99999999999999999999 is beyond the
// 9223372036854775807 a 64-bit signed integer can hold.
INSTANTIATE_TEST_SUITE_P(Cases, RsyncCompletedItemTest,
    ::testing::Values(
        CompletedCase{"file", ">f+++++++++|A/01.flac|1234", CompletedItem{"A/01.flac", ">f+++++++++|A/01.flac", 1234}},
        CompletedCase{"deletion", "*deleting  |A/old/|0", CompletedItem{"A/old/", "*deleting  |A/old/", 0}},
        CompletedCase{"pathWithBar", ">f+++++++++|A|B.flac|0", CompletedItem{"A|B.flac", ">f+++++++++|A|B.flac", 0}},
        CompletedCase{"summaryLine", "sent 1,234 bytes  received 56 bytes", std::nullopt},
        CompletedCase{"noByteCount", ">f+++++++++|A/01.flac|", std::nullopt},
        CompletedCase{"byteCountNotDigits", ">f+++++++++|A/01.flac|12k", std::nullopt},
        CompletedCase{"byteCountTooLarge", ">f+++++++++|A/01.flac|99999999999999999999", std::nullopt},
        CompletedCase{"onlyOneBar", ">f+++++++++|A/01.flac", std::nullopt},
        CompletedCase{"emptyPath", ">f+++++++++||12", std::nullopt}),
    testing::RowName());

TEST(RsyncItemTest, TellsWhatChangesAndWhetherContentTravels)
{
    // Dereferences the result unchecked, so pass it only lines that read accepts.
    const auto read = [](std::string_view line) { return *RsyncItem::read(line, RsyncItem::Format::preview); };
    EXPECT_EQ(read(">f+++++++++|A/new.flac").kind(), RsyncItem::Kind::newFile);
    EXPECT_EQ(read(">f.st......|A/changed.flac").kind(), RsyncItem::Kind::modifiedFile);
    EXPECT_EQ(read("cL+++++++++|A/link").kind(), RsyncItem::Kind::newFile);
    EXPECT_EQ(read("cd+++++++++|A/").kind(), RsyncItem::Kind::newFolder);
    EXPECT_EQ(read(".d..t......|A/").kind(), RsyncItem::Kind::attributesOnly);
    EXPECT_EQ(read("*deleting  |A/gone.flac").kind(), RsyncItem::Kind::deletion);
    EXPECT_EQ(read("*deleting  |A/gone.flac").deleted(), RsyncItem::Deleted::file);
    // The closing slash is what tells a deleted folder from a deleted file.
    EXPECT_EQ(read("*deleting  |A/").deleted(), RsyncItem::Deleted::folder);
    EXPECT_EQ(read("*deleting  |A/._gone.flac").deleted(), RsyncItem::Deleted::systemCleanup);
    EXPECT_TRUE(read("<f+++++++++|A/sent.flac").transfersContent());
    // A leading dot means that only attributes change, so no content travels even though the item
    // is a regular file, as the next check shows.
    EXPECT_FALSE(read(".f..t......|A/touched.flac").transfersContent());
    EXPECT_TRUE(read(".f..t......|A/touched.flac").isRegularFile());
    EXPECT_FALSE(read("cd+++++++++|A/").isRegularFile());
}

TEST(RsyncProgressTrackerTest, CountsExpectedFilesOnceEach)
{
    SyncPreview preview;
    // The repeated a.flac is one expected file: a.flac, b.flac and old.flac make 3, and the folder
    // is not a file.
    preview.newFiles = {"a.flac", "b.flac", "a.flac"};
    preview.newFolders = {"A/"};
    preview.deletedFiles = {"old.flac"};
    RsyncProgressTracker tracker(preview);
    EXPECT_EQ(tracker.expectedFileCount(), 3);
    // Zero is a real value here and differs from nullopt, which stands for having no files to
    // measure against.
    EXPECT_EQ(tracker.progress(), 0.0);

    EXPECT_TRUE(tracker.record("a.flac"));
    // record returns true only when a path moves the totals. A repeat and a path the preview never
    // listed are both turned down, so progress cannot pass 1.
    EXPECT_FALSE(tracker.record("a.flac"));
    EXPECT_FALSE(tracker.record("unexpected.flac"));
    EXPECT_TRUE(tracker.record("A/"));
    EXPECT_EQ(tracker.completedSummary(), (SyncSummary{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(tracker.completedFileCount(), 1);
    // The folder was recorded and shows in the summary, but progress counts files only: 1 of 3,
    // not 2 of 4.
    EXPECT_DOUBLE_EQ(*tracker.progress(), 1.0 / 3.0);

    tracker.markAllCompleted();
    EXPECT_EQ(tracker.completedSummary(), tracker.expectedSummary());
    EXPECT_EQ(tracker.progress(), 1.0);
}

TEST(RsyncProgressTrackerTest, APathListedUnderTwoKindsCountsForTheFirst)
{
    SyncPreview preview;
    preview.modifiedFiles = {"same.flac"};
    preview.deletedFiles = {"same.flac"};
    RsyncProgressTracker tracker(preview);
    // Both kinds stay in the expected totals, unlike a path repeated within one kind. A single
    // record credits only the modified file, so the deletion stays open until markAllCompleted
    // settles it.
    EXPECT_EQ(tracker.expectedSummary(), (SyncSummary{0, 1, 0, 1, 0, 0}));
    EXPECT_TRUE(tracker.record("same.flac"));
    EXPECT_EQ(tracker.completedSummary(), (SyncSummary{0, 1, 0, 0, 0, 0}));
    tracker.markAllCompleted();
    EXPECT_EQ(tracker.completedSummary(), tracker.expectedSummary());
}

TEST(RsyncProgressTrackerTest, FindsEveryPathOfALargePreview)
{
    SyncPreview preview;
    // Both branches name a vector, so the push goes into the preview itself. Multiples of 3 give
    // 6667 deletions, which leaves 13333 new files. Paths are added by number, which is not
    // alphabetical order (10 comes before 2 as text), and recorded backwards below, so the lookup
    // may not rely on either order.
    for (int i = 0; i < 20000; ++i)
        (i % 3 == 0 ? preview.deletedFiles : preview.newFiles).push_back("Artist/Album " + std::to_string(i) + ".flac");
    RsyncProgressTracker tracker(preview);
    int recorded = 0;
    for (int i = 19999; i >= 0; --i)
        recorded += tracker.record("Artist/Album " + std::to_string(i) + ".flac") ? 1 : 0;
    EXPECT_EQ(recorded, 20000);
    // One number past the end, and then a listed path cut short by a letter: only an exact match
    // counts.
    EXPECT_FALSE(tracker.record("Artist/Album 20000.flac"));
    EXPECT_FALSE(tracker.record("Artist/Album 1.fla"));
    EXPECT_EQ(tracker.completedSummary(), tracker.expectedSummary());
    EXPECT_EQ(tracker.progress(), 1.0);
}

TEST(RsyncProgressTrackerTest, NoExpectedFilesMeansNoProgress)
{
    EXPECT_EQ(RsyncProgressTracker(SyncPreview{}).progress(), std::nullopt);
    SyncPreview foldersOnly;
    foldersOnly.newFolders = {"A/"};
    RsyncProgressTracker tracker(foldersOnly);
    // Completing everything must not turn this into 1.0, because there is still no file count to
    // divide by.
    tracker.markAllCompleted();
    EXPECT_EQ(tracker.progress(), std::nullopt);
}

// Lines of rsync 3.2's --info=progress2 as a mirror of a 3 MB file and a small one wrote them,
// each ended by a carriage return, beside the itemized lines.
TEST(RsyncTransferProgressTest, ReadsTheRunningTotalAndNothingElse)
{
    // A running total is a number with grouping commas followed by a percentage and a rate, so
    // 1,671,168 reads as 1671168. A total of 0 is a value and not a missing one. The refused lines
    // include near misses: a word between number and percentage, and a letter inside the number.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> lines{
        {"             32,768   1%    0.00kB/s    0:00:00  ", 32768},
        {"      1,671,168  55%    1.47MB/s    0:00:00  ", 1671168},
        {"      3,000,000  99%    1.48MB/s    0:00:01 (xfr#1, to-chk=1/3)", 3000000},
        {"              0   0%    0.00kB/s    0:00:00 (xfr#0, to-chk=0/3)", 0},
        {">f+++++++++|big.bin|3000407", std::nullopt},
        {"sent 3,001,049 bytes  received 54 bytes  1,200,441.20 bytes/sec", std::nullopt},
        {"total size is 3,000,003  speedup is 1.00", std::nullopt},
        {"12 files 3% x", std::nullopt},
        {"  1,2x4  3%  1.0kB/s", std::nullopt},
        {"", std::nullopt},
    };
    // The line is added to the message because a failure inside the loop would not otherwise show
    // which one it was.
    for (const auto& [line, bytes] : lines)
        EXPECT_EQ(RsyncTransferProgress::transferredBytes(line), bytes) << line;
}

TEST(RsyncTotalSizeTest, ReadsTheGroupedFigureOfTheClosingLine)
{
    EXPECT_EQ(RsyncPreviewParser::totalSize(">f+++++++++|a.flac\nsent 338 bytes  received 50 bytes  776.00 bytes/sec\n"
                                            "total size is 20,000,000  speedup is 29,411.76 (DRY RUN)\n"),
        std::int64_t{20'000'000});
    // Zero is a valid size, and the last line needs no newline to be read.
    EXPECT_EQ(RsyncPreviewParser::totalSize("total size is 0  speedup is 0.00"), std::int64_t{0});
    // The phrase has to open the line; inside an item's path it is only part of a name.
    EXPECT_EQ(RsyncPreviewParser::totalSize(">f+++++++++|total size is 5\n"), std::nullopt);
    EXPECT_EQ(RsyncPreviewParser::totalSize("total size is   speedup"), std::nullopt);
    // A figure too large for 64 bits gives nothing instead of a wrapped or clamped size.
    EXPECT_EQ(RsyncPreviewParser::totalSize("total size is 99,999,999,999,999,999,999"), std::nullopt);
}

} // namespace
} // namespace vellora
