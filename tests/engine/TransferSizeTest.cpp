/*
 * Checks the arithmetic that decides whether a synchronization fits at its destination. FreeSpace
 * supplies the room available, from df's output or from the local file system;
 * TransferSize::measure turns a preview into bytes written and bytes freed; ensureFits weighs the
 * two. It has three outcomes: no value when the run fits, a sentence for the log when that cannot
 * be known, and an exception when it cannot fit.
 */
#include "engine/TransferSize.h"

#include "TemporaryFolder.h"
#include "engine/FreeSpace.h"
#include "engine/SyncEngineError.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::writeFile;

struct DfCase {
    const char* name;
    const char* output;
    // Empty when the output holds no usable figure; that must stay distinct from 0, which would
    // mean a full drive.
    std::optional<std::int64_t> bytes;

    friend void PrintTo(const DfCase& row, std::ostream* out) { *out << row.name; }
};

class DfOutputTest : public ::testing::TestWithParam<DfCase> { };

TEST_P(DfOutputTest, ReadsTheAvailableKilobytes)
{
    EXPECT_EQ(FreeSpace::fromDfOutput(GetParam().output), GetParam().bytes);
}

// Share names and mount points may contain blanks and figures, so columns cannot be counted from
// either end. The expected figure stands just before the first percentage: in "Top 40 2024 1000
// 900 100 90% /mnt/top 40 5 6 7 8%" it is 100, giving 102,400 bytes, and not the 7 before "8%". A
// banner ahead of the header, a negative number and one beyond 64 bits all give no value.
INSTANTIATE_TEST_SUITE_P(Cases, DfOutputTest,
    ::testing::Values(DfCase{"debian",
                          "Filesystem     1024-blocks    Used Available Capacity Mounted on\n"
                          "/dev/sda1         10255636 2097152   7633868      22% /\n",
                          std::int64_t{7633868} * 1024},
        DfCase{"busybox",
            "Filesystem           1024-blocks      Used Available Capacity Mounted on\n"
            "/dev/md0               2883204   1234567      1500  99% /srv\n",
            std::int64_t{1500} * 1024},
        DfCase{"mount point with blanks",
            "Filesystem 1024-blocks Used Available Capacity Mounted on\n//nas/music 100 50 50 50% /mnt/my music\n",
            std::int64_t{50} * 1024},
        DfCase{"share name with blanks",
            "Filesystem 1024-blocks Used Available Capacity Mounted on\n"
            "//nas/My Music 1000 900 100 90% /mnt/my music\n",
            std::int64_t{100} * 1024},
        DfCase{"name with blanks and figures",
            "Filesystem 1024-blocks Used Available Capacity Mounted on\n"
            "//nas/Top 40 2024 1000 900 100 90% /mnt/top 40 5 6 7 8%\n",
            std::int64_t{100} * 1024},
        DfCase{"no data line", "Filesystem 1024-blocks Used Available Capacity Mounted on\n", std::nullopt},
        DfCase{"an error", "df: /srv/music/: No such file or directory\n", std::nullopt},
        DfCase{"a login banner first", "Welcome!\nFilesystem 1024-blocks Used Available\n/dev/x 1 1 1 1% /\n",
            std::nullopt},
        DfCase{
            "available is not a number", "Filesystem 1024-blocks Used Available\n/dev/x 1 1 lots 1% /\n", std::nullopt},
        DfCase{"negative", "Filesystem 1024-blocks Used Available\n/dev/x 1 1 -5 1% /\n", std::nullopt},
        DfCase{"too large", "Filesystem 1024-blocks Used Available\n/dev/x 1 1 99999999999999999999 1% /\n",
            std::nullopt}));

// Exact figures are compared on a real tmpfs by the safety tests; other tests write here meanwhile.
TEST(FreeSpaceTest, AsksTheLocalFileSystem)
{
    TemporaryFolder folder;
    const auto bytes = FreeSpace::ofLocalFolder(folder.path());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 0);
    // Other programs may write at the same time, so only the bounds are certain: above zero and at
    // most the capacity.
    EXPECT_LE(*bytes, static_cast<std::int64_t>(fs::space(folder.path()).capacity));
    EXPECT_EQ(FreeSpace::ofLocalFolder(folder.path() / "missing"), std::nullopt);
}

TEST(TransferSizeTest, CountsWhatTheFilesWriteAndWhatTheDeletionsFree)
{
    TemporaryFolder folder;
    const fs::path source = folder.makeFolder("Music");
    const fs::path destination = folder.makeFolder("Mirror");
    fs::create_directories(source / "A");
    fs::create_directories(destination / "Old");
    writeFile(source / "A/new.flac", std::string(3000, 'n'));
    writeFile(source / "A/changed.flac", std::string(500, 'c'));
    // A link counts with the length of its target text, the 8 characters of "new.flac", and not
    // with the 3000 bytes it points to.
    fs::create_symlink("new.flac", source / "A/link.flac");
    writeFile(destination / "Old/gone.flac", std::string(700, 'g'));
    writeFile(destination / "._clutter", std::string(20, 'x'));
    SyncPreview preview;
    // A/vanished.flac was never created and stands for a file that disappeared after the preview;
    // it counts as 0 instead of failing. A/new.flac is listed twice but must be counted once.
    preview.newFiles = {"A/new.flac", "A/link.flac", "A/vanished.flac", "A/new.flac"};
    preview.modifiedFiles = {"A/changed.flac"};
    preview.newFolders = {"A/"};
    preview.deletedFiles = {"Old/gone.flac"};
    preview.deletedFolders = {"Old/"};
    preview.systemCleanup = {"._clutter"};

    const TransferSize local = TransferSize::measure(preview, source, destination);
    EXPECT_EQ(local.bytesToWrite, 3000 + 8 + 0 + 500);
    EXPECT_EQ(local.fileBytes.at("A/new.flac"), 3000);
    EXPECT_EQ(local.fileBytes.at("A/vanished.flac"), 0);
    // 700 bytes from the deleted file and 20 from the clutter; the deleted folder itself adds
    // nothing.
    EXPECT_EQ(local.bytesFreed, 720);
    EXPECT_TRUE(local.bytesFreedKnown);
    // Needed is what is written less what is freed: 2788 bytes.
    EXPECT_EQ(local.neededBytes(), 3508 - 720);

    // Without a local destination folder the sizes of the deleted files cannot be read, so the
    // amount is marked unknown and not taken for a real 0.
    const TransferSize remote = TransferSize::measure(preview, source, std::nullopt);
    EXPECT_EQ(remote.bytesToWrite, 3508);
    EXPECT_EQ(remote.bytesFreed, 0);
    EXPECT_FALSE(remote.bytesFreedKnown);
}

// Deletions move into the versions folder: they make no room, and the refusal says what the
// kept versions take.
TEST(TransferSizeTest, KeptVersionsFreeNothingAndAreNamedWhenItCannotFit)
{
    TransferSize size;
    size.bytesToWrite = 12'400'000'000;
    size.bytesFreed = 5'000'000'000;
    try {
        // Passing the size of the kept versions signals that deletions are moved, not removed. If
        // the freed bytes counted, 12.4 - 5.0 = 7.4 GB would fit into 8.1 GB and nothing would be
        // thrown.
        size.ensureFits(std::int64_t{8'100'000'000}, "Drive", std::int64_t{38'000'000'000});
        FAIL() << "deletions into the versions folder were counted as room";
    } catch (const SyncEngineError& error) {
        EXPECT_EQ(error.message(),
            "Needs 12.4 GB, 8.1 GB free on Drive; 38.0 GB are kept versions of deleted files. Remove old versions or "
            "choose another drive.");
    }
    size.bytesFreedKnown = false;
    // Even with 0 bytes of versions so far, the argument being present is enough to rule out room
    // from deletions, so this is a refusal and not a warning.
    EXPECT_THROW(size.ensureFits(std::int64_t{8'100'000'000}, "NAS", std::int64_t{0}), SyncEngineError)
        << "what a remote deletion frees does not matter when it frees nothing";
    // A need equal to the free space fits.
    EXPECT_EQ(size.ensureFits(std::int64_t{12'400'000'000}, "Drive", std::int64_t{1}), std::nullopt);
}

TEST(TransferSizeTest, RefusesWhatCannotFitAndGoesOnWhenItCannotKnow)
{
    TransferSize size;
    size.bytesToWrite = 12'400'000'000;
    size.bytesFreed = 0;
    EXPECT_EQ(size.ensureFits(std::int64_t{12'400'000'000}, "Drive"), std::nullopt);
    try {
        size.ensureFits(std::int64_t{8'100'000'000}, "Drive");
        FAIL() << "a run that cannot fit went on";
    } catch (const SyncEngineError& error) {
        // The reason holds the bytes needed, the bytes free and the name, in that order; the
        // message rounds both to tenths of a GB.
        EXPECT_EQ(error, SyncEngineError(SyncEngineError::NotEnoughSpace{12'400'000'000, 8'100'000'000, "Drive"}));
        EXPECT_EQ(error.message(),
            "Needs 12.4 GB, 8.1 GB free on Drive. Make room at the destination or choose another one, then check "
            "again.");
    }
    // Deletions that make room.
    size.bytesFreed = 5'000'000'000;
    // The same figures that were refused above now fit, because 12.4 - 5.0 = 7.4 GB is below 8.1
    // GB.
    EXPECT_EQ(size.ensureFits(std::int64_t{8'100'000'000}, "Drive"), std::nullopt);

    // A server that did not answer, or whose deletions' sizes are unknown: said in the log.
    EXPECT_EQ(size.ensureFits(std::nullopt, "NAS"),
        "The destination did not say how much space is free: writing 12.4 GB without knowing that it fits.");
    size.bytesFreed = 0;
    // With the freed amount unknown, a shortfall of 4.3 GB is no proof that the run cannot fit, so
    // it goes on with a warning. The same figures with a known 0 were refused above.
    size.bytesFreedKnown = false;
    EXPECT_EQ(size.ensureFits(std::int64_t{8'100'000'000}, "NAS"),
        "Writes 12.4 GB, 8.1 GB free on NAS: it fits only if the deletions free enough space first.");
}

} // namespace
} // namespace vellora
