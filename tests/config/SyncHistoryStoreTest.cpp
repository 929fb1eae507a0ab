/*
 * Checks how sync history is kept per destination: what comes back after a save, which damaged
 * parts are dropped, and which key a destination gets. The store tests share a fixture that points
 * the store and blobFile at one temporary folder, so a test can plant raw text and load it, or
 * save and read the file. The key test needs no store.
 */
#include "TemporaryFolder.h"
#include "config/SyncHistory.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

const std::string kDrive = "/media/alice/Drive/Music/";
const std::string kServer = "00000000-0000-0000-0000-00000000000B";

struct SyncHistoryStoreTest : ::testing::Test {
    TemporaryFolder folder;
    SyncHistoryStore store{SettingsStore(folder.path())};
    fs::path blobFile = folder.path() / "VelloraSync.SyncHistory";
};

TEST_F(SyncHistoryStoreTest, KeepsEachDestinationsHistoryAcrossARestart)
{
    EXPECT_TRUE(store.load().empty());
    // 58'000'000'000 bytes do not fit in 32 bits, so a narrower number on the way to the file or
    // back would show. The second store below shares no memory with the first and has to read the
    // file.
    const SyncHistory history{{kDrive, {VerifiedSync{1'765'000'000, 10'203, 58'000'000'000}, std::nullopt}},
        {kServer, {VerifiedSync{1'764'000'000, 12, 3400}, 1'765'100'000, 14, ContentsVerification{1'765'200'000, 12}}}};
    ASSERT_TRUE(store.save(history).saved);
    EXPECT_EQ(SyncHistoryStore(SettingsStore(folder.path())).load(), history);
}

// An entry of another shape is dropped alone; the others still count.
TEST_F(SyncHistoryStoreTest, EntriesOfAnotherShapeAreLeftOut)
{
    // Three entries survive: the drive, D and F. The unknown field in D is ignored. A negative
    // count, an empty key, a time given as text and a missing file count each cost their own
    // entry.
    writeFile(blobFile, R"({
        "/media/alice/Drive/Music/": {"lastVerified": {"time": 5, "files": 2, "bytes": 9}},
        "00000000-0000-0000-0000-00000000000B": {"lastVerified": {"time": 5, "files": -2, "bytes": 9}},
        "": {"lastVerified": {"time": 5, "files": 2, "bytes": 9}},
        "00000000-0000-0000-0000-00000000000C": {"unverifiedSince": "yesterday"},
        "00000000-0000-0000-0000-00000000000D": {"unverifiedSince": 7, "future": true},
        "00000000-0000-0000-0000-00000000000E": {"contentsVerified": {"time": 5}},
        "00000000-0000-0000-0000-00000000000F": {"contentsVerified": {"time": 5, "files": 3}}
    })");
    const SyncHistory loaded = store.load();
    EXPECT_EQ(loaded,
        (SyncHistory{{kDrive, {VerifiedSync{5, 2, 9}, std::nullopt}},
            {"00000000-0000-0000-0000-00000000000D", {std::nullopt, 7}},
            {"00000000-0000-0000-0000-00000000000F",
                {std::nullopt, std::nullopt, std::nullopt, ContentsVerification{5, 3}}}}));
}

TEST_F(SyncHistoryStoreTest, ADamagedFileIsReadAsNothingAndKeptAsideWhenReplaced)
{
    writeFile(blobFile, "{\"/media/alice/Drive/Music/\": ");
    EXPECT_TRUE(store.load().empty());
    EXPECT_EQ(readFile(blobFile), "{\"/media/alice/Drive/Music/\": ");

    const SettingsSave save = store.save({{kDrive, {VerifiedSync{1, 2, 3}, std::nullopt}}});
    EXPECT_TRUE(save.saved);
    // Must hold before the path is dereferenced. The file kept aside has to carry the damaged
    // bytes unchanged.
    ASSERT_TRUE(save.damagedFileKept.has_value());
    EXPECT_EQ(readFile(*save.damagedFileKept), "{\"/media/alice/Drive/Music/\": ");
    EXPECT_EQ(store.load().at(kDrive).lastVerified, (VerifiedSync{1, 2, 3}));
}

TEST(SyncHistoryKeyTest, ARemoteLocationByItsIdAFolderByItsPath)
{
    const DestinationProfile server{.id = *Uuid::fromString(kServer),
        .name = "NAS",
        .kind = DestinationKind::remote,
        .user = "a",
        .host = "h",
        .path = "/srv/music/"};
    EXPECT_EQ(historyKey(server), kServer);
    // The generated id differs on each run, so a key built from it would not find a folder's
    // earlier history; the path does.
    const DestinationProfile folder{.id = Uuid::generate(), .name = "Local folder", .path = kDrive};
    EXPECT_EQ(historyKey(folder), kDrive);
}

} // namespace
} // namespace vellora
