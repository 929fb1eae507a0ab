/*
 * Exercises SettingsStore on real folders: each key is a file holding its blob, read back as an
 * optional and written by setData(), which throws on failure, or by trySetData(), which answers
 * false. The cases cover missing data, permissions, a write that fails midway, unusable keys and
 * the place of the standard store. Each has its own TemporaryFolder, so none sees files of
 * another.
 */
#include "platform/settings/SettingsStore.h"

#include "FileSizeLimit.h"
#include "TemporaryFolder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vellora {
namespace {

using testing::FileSizeLimit;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// The permission bits without the file type. When stat fails the zeroed struct gives 0, which
// matches neither of the modes expected below.
mode_t modeOf(const fs::path& path)
{
    struct stat status { };
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Sorted, because a directory is listed in no fixed order. Hidden names are included, so a
// temporary file left behind would show.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

TEST(SettingsStoreTest, MissingKeyHasNoData)
{
    TemporaryFolder folder;
    EXPECT_FALSE(SettingsStore(folder.path() / "absent").data("Key"));
    EXPECT_FALSE(SettingsStore(folder.path()).data("Key"));
}

TEST(SettingsStoreTest, StoresOneFilePerKeyInAPrivateFolderItCreates)
{
    TemporaryFolder folder;
    const SettingsStore store(folder.path() / "parent" / "vellora-sync");
    store.setData("First", "{\"a\":1}");
    store.setData("Second", "[]");
    store.setData("First", "{\"a\":2}");

    EXPECT_EQ(store.data("First"), "{\"a\":2}");
    EXPECT_EQ(store.data("Second"), "[]");
    EXPECT_EQ(modeOf(store.folder()), 0700u);
    EXPECT_EQ(modeOf(store.folder() / "First"), 0600u);
    EXPECT_EQ(entriesOf(store.folder()), (std::vector<std::string>{"First", "Second"}));
}

TEST(SettingsStoreTest, FailedWriteLeavesThePreviousBlobAndNoTemporaryFile)
{
    TemporaryFolder folder;
    const SettingsStore store(folder.path());
    store.setData("Key", "previous");
    {
        // Both blobs of 1024 bytes are over the limit. It is confined to this block, so the checks
        // after it run without one.
        FileSizeLimit limit(16);
        EXPECT_THROW(store.setData("Key", std::string(1024, 'x')), std::system_error);
        EXPECT_FALSE(store.trySetData("Key", std::string(1024, 'y')));
    }
    EXPECT_EQ(store.data("Key"), "previous");
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"Key"});
}

TEST(SettingsStoreTest, FolderThatIsAFileFailsWithoutTouchingIt)
{
    TemporaryFolder folder;
    writeFile(folder.path() / "vellora-sync", "not a folder");
    const SettingsStore store(folder.path() / "vellora-sync");
    EXPECT_FALSE(store.trySetData("Key", "blob"));
    EXPECT_EQ(readFile(folder.path() / "vellora-sync"), "not a folder");
}

TEST(SettingsStoreTest, KeysNeverReachOutsideTheFolder)
{
    TemporaryFolder folder;
    const SettingsStore store(folder.path() / "store");
    // The first three name no file of their own, the last two contain a separator. They are
    // reported as invalid_argument, apart from the system_error of a failed write.
    for (const std::string key : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_THROW(store.setData(key, "blob"), std::invalid_argument) << key;
        EXPECT_FALSE(store.trySetData(key, "blob")) << key;
    }
    // Where "../escape" would lead when appended to the store's folder.
    EXPECT_FALSE(fs::exists(folder.path() / "escape"));
}

TEST(SettingsStoreTest, StandardStoreFollowsXdgConfigHome)
{
    TemporaryFolder folder;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied, since the setenv() below may invalidate the string that getenv() points to.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    EXPECT_EQ(SettingsStore::standard().folder(), folder.path() / "vellora-sync");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // A relative value is not used: the folder stays absolute and keeps its last name.
    EXPECT_EQ(SettingsStore::standard().folder().filename(), "vellora-sync");
    EXPECT_TRUE(SettingsStore::standard().folder().is_absolute());
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace vellora
