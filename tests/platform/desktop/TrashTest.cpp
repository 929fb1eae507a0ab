#include "platform/desktop/Trash.h"

#include "Mounts.h"
#include "TemporaryFolder.h"
#include "TemporaryTrash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr std::time_t kDeleted = 1'800'000'000;

/// HOME in a temporary folder without ~/.local/share, and no XDG_DATA_HOME, for as long as it
/// lives: what TemporaryTrash sets is set back after.
struct FreshHome {
    TemporaryTrash saved;
    TemporaryFolder folder;
    fs::path home = folder.makeFolder("home");
    FreshHome()
    {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
};

std::string infoOf(const fs::path& trash, const std::string& name)
{
    return readFile(trash / "info" / (name + ".trashinfo"));
}

// A home without ~/.local/share gets its Trash made, as the desktop's file manager finds it:
// the file under "files", where it came from under "info", and nothing left in the library.
TEST(TrashTest, MakesTheHomeTrashAndRecordsWhereEachFileCameFrom)
{
    const FreshHome fresh;
    const fs::path library = fresh.folder.makeFolder("Music/Hits 100%");
    writeFile(library / "01 Song.flac", "first");
    writeFile(fresh.folder.path() / "Music/01 Song.flac", "second");

    ASSERT_TRUE(Trash::moveToTrash(library / "01 Song.flac", kDeleted));
    ASSERT_TRUE(Trash::moveToTrash(fresh.folder.path() / "Music/01 Song.flac", kDeleted));
    const fs::path trash = fresh.home / ".local/share/Trash";
    EXPECT_EQ(readFile(trash / "files/01 Song.flac"), "first");
    EXPECT_EQ(readFile(trash / "files/01 Song.2.flac"), "second");
    EXPECT_EQ(
        infoOf(trash, "01 Song.flac"),
        "[Trash Info]\nPath=" + fresh.folder.path().string() + "/Music/Hits%20100%25/01%20Song.flac\nDeletionDate=" +
            [] {
                std::tm local{};
                ::localtime_r(&kDeleted, &local);
                char date[32];
                std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
                return std::string(date);
            }()
            + "\n");
    EXPECT_FALSE(fs::exists(library / "01 Song.flac"));
    EXPECT_FALSE(fs::exists(library / "files"));
    EXPECT_EQ(fs::status(trash).permissions(), fs::perms::owner_all);
}

// What cannot go says so and stays: a file that is not there, a Trash that cannot be made.
TEST(TrashTest, AFileThatCannotGoStaysWhereItIs)
{
    const FreshHome fresh;
    EXPECT_FALSE(Trash::moveToTrash(fresh.folder.path() / "Missing.flac", kDeleted));
    fs::create_directories(fresh.home / ".local/share");
    writeFile(fresh.home / ".local/share/Trash", "a file where the Trash would be");
    writeFile(fresh.folder.path() / "01.flac", "kept");
    EXPECT_FALSE(Trash::moveToTrash(fresh.folder.path() / "01.flac", kDeleted));
    EXPECT_EQ(readFile(fresh.folder.path() / "01.flac"), "kept");
}

// A file on a drive goes to the drive's own Trash at its top, its path recorded from there.
TEST(TrashTest, AFileOnADriveGoesToTheDrivesTrash)
{
    if (const std::string why = whyMountsAreUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const FreshHome fresh;
    const fs::path drive = fresh.folder.makeFolder("drive");
    const ScopedMount mounted = ScopedMount::tmpfs(drive);
    fs::create_directories(drive / "Music");
    writeFile(drive / "Music/01.flac", "on the drive");
    ASSERT_TRUE(Trash::moveToTrash(drive / "Music/01.flac", kDeleted));
    const fs::path trash = drive / (".Trash-" + std::to_string(::getuid()));
    EXPECT_EQ(readFile(trash / "files/01.flac"), "on the drive");
    EXPECT_TRUE(infoOf(trash, "01.flac").starts_with("[Trash Info]\nPath=Music/01.flac\n"));
    EXPECT_FALSE(fs::exists(fresh.home / ".local/share/Trash"));
}

} // namespace
} // namespace vellora
