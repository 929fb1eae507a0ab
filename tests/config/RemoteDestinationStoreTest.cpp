/*
 * Checks that remote destinations survive a save and a load, and that the store copes with a file
 * it did not write itself. The tests either go through save or write JSON straight into the file,
 * then compare what load returns. Loading must never alter the file, even when it yields nothing.
 */
#include "config/RemoteDestinationStore.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

DestinationProfile remote(const char* id, const char* name)
{
    return DestinationProfile{.id = *Uuid::fromString(id),
        .name = name,
        .kind = DestinationKind::remote,
        .user = "alice",
        .host = "nas.local",
        .port = std::nullopt,
        .path = "/srv/music/"};
}

struct RemoteDestinationStoreTest : ::testing::Test {
    TemporaryFolder folder;
    // The store and blobFile refer to the same temporary folder, which is declared first because
    // both initializers use it.
    RemoteDestinationStore store{SettingsStore(folder.path())};
    fs::path blobFile = folder.path() / "VelloraSync.RemoteDestinations";
};

TEST_F(RemoteDestinationStoreTest, NothingStoredIsAnEmptyList)
{
    EXPECT_TRUE(store.load().empty());
    // Reading an absent list does not create the file.
    EXPECT_FALSE(fs::exists(blobFile));
}

TEST_F(RemoteDestinationStoreTest, KeepsOrderAndDuplicateIdentifiers)
{
    const auto first = remote("00000000-0000-0000-0000-00000000000A", "First");
    const auto again = remote("00000000-0000-0000-0000-00000000000A", "Again");
    const auto second = remote("00000000-0000-0000-0000-00000000000B", "Second");
    // Two profiles share an identifier and the order is not sorted, so a store that sorted or
    // indexed by identifier would fail the comparison.
    store.save({second, first, again});
    EXPECT_EQ(store.load(), (std::vector<DestinationProfile>{second, first, again}));
}

TEST_F(RemoteDestinationStoreTest, LocalProfilesAreLeftOutButStayStored)
{
    const std::string blob
        = R"([{"id":"00000000-0000-0000-0000-00000000000A","name":"One","kind":"remote","user":"a","host":"h","path":"/1/"},)"
          R"({"id":"00000000-0000-0000-0000-00000000000B","name":"Disk","kind":"local","path":"/media/disk/"},)"
          R"({"id":"00000000-0000-0000-0000-00000000000C","name":"Two","kind":"remote","user":"b","host":"k","port":2200,"path":"/2/"}])";
    writeFile(blobFile, blob);
    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].name, "One");
    EXPECT_EQ(loaded[1].name, "Two");
    EXPECT_EQ(loaded[1].port, 2200);
    // The local entry is filtered from the result only; the file keeps it byte for byte.
    EXPECT_EQ(readFile(blobFile), blob);
}

TEST_F(RemoteDestinationStoreTest, OneBadElementEmptiesTheListAndLeavesTheFile)
{
    // The first blob has a sound element before one without a path, and the sound one is dropped
    // as well. The others are a list cut short, an object in place of a list, and an empty file.
    for (const std::string& blob : {
             std::string(R"([{"id":"00000000-0000-0000-0000-00000000000A","name":"One","kind":"remote","path":"/1/"},)"
                         R"({"id":"00000000-0000-0000-0000-00000000000B","name":"No path","kind":"remote"}])"),
             std::string(R"([{"id":"00000000-0000-0000-0000-00000000000A","name":"One")"),
             std::string(R"({"not":"a list"})"),
             std::string(""),
         }) {
        writeFile(blobFile, blob);
        EXPECT_TRUE(store.load().empty()) << blob;
        EXPECT_EQ(readFile(blobFile), blob);
    }
}

} // namespace
} // namespace vellora
