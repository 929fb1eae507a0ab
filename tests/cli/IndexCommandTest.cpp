/*
 * Runs the index command in-process on a temporary folder of small FLAC files and compares its
 * status, its two text streams and whether library.json appears. track() writes the input, then
 * run() empties both streams before calling the command, so expectations concern only the latest
 * run. Settings and cache are kept inside the same temporary folder.
 */
#include "IndexCommand.h"

#include "AudioBuilders.h"
#include "TemporaryFolder.h"
#include "config/RunLocks.h"

#include <gtest/gtest.h>
#include <sstream>

namespace vellora {
namespace {

using namespace testing;
namespace fs = std::filesystem;

struct IndexCommandTest : ::testing::Test {
    TemporaryFolder folder;
    std::ostringstream out;
    std::ostringstream err;
    // Built from folder.path(), so this member has to stay declared after folder.
    cli::IndexCommandFolders folders{.settings = folder.path() / "settings", .cache = folder.path() / "cache"};

    void track(const std::string& relative, const std::string& release) const
    {
        fs::create_directories((folder.path() / relative).parent_path());
        writeFile(folder.path() / relative,
            flacFile({streamInfo(44100, 2, 16, 44100), vorbisComments({"MUSICBRAINZ_ALBUMID=" + release})}));
    }

    int run(const std::string& path, std::stop_token stop = {})
    {
        out.str("");
        err.str("");
        return cli::runIndexCommand(path, folders, out, err, stop);
    }
};

TEST_F(IndexCommandTest, PrintsProgressThenTheOutcome)
{
    track("A/Album/01.flac", "rel-a");
    track("A/Album/02.flac", "rel-a");
    // The empty release id makes B/Other the skipped folder: progress still counts it (2 / 2), but
    // the outcome has 1 release and 2 tracks.
    track("B/Other/01.flac", "");
    EXPECT_EQ(run(folder.path().string()), cli::completed);
    EXPECT_EQ(out.str(),
        "Finding audio files\xE2\x80\xA6\nIndexing album 1 / 2\xE2\x80\xA6\nIndexing album 2 / 2\xE2\x80\xA6\n"
        "Writing library.json\xE2\x80\xA6\nLibrary index created \xC2\xB7 1 releases \xC2\xB7 2 tracks\n"
        "1 folder skipped \xC2\xB7 missing Release MBID\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(fs::exists(folder.path() / "library.json"));

    // Nothing changed since the first run, so the index is reported as current.
    EXPECT_EQ(run(folder.path().string()), cli::completed);
    EXPECT_NE(out.str().find("Library index is already up to date \xC2\xB7 1 releases \xC2\xB7 2 tracks\n"),
        std::string::npos);
}

TEST_F(IndexCommandTest, FailuresAndStopsHaveTheirOwnStatus)
{
    EXPECT_EQ(run((folder.path() / "missing").string()), cli::failed);
    EXPECT_EQ(err.str(), "The source music folder is not available. Choose it again before creating the index.\n");

    track("A/01.flac", "rel");
    // One unreadable track fails the whole run: the error names it, and no index of the remaining
    // track is left.
    writeFile(folder.path() / "A/02.flac", "damaged");
    EXPECT_EQ(run(folder.path().string()), cli::failed);
    EXPECT_NE(err.str().find("02.flac"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(folder.path() / "library.json"));

    fs::remove(folder.path() / "A/02.flac");
    std::stop_source stop;
    // Requested before the run starts, so the result doesn't depend on timing.
    stop.request_stop();
    EXPECT_EQ(run(folder.path().string(), stop.get_token()), cli::stoppedOrUsage);
    EXPECT_NE(out.str().find("Index creation was stopped by the user.\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder.path() / "library.json"));
}

// `index FOLDER` honours the lock that `index` and a synchronization hold on a source's index,
// and leaves a library.json being written alone.
TEST_F(IndexCommandTest, AnotherRunWritingTheIndexRefusesIt)
{
    track("A/01.flac", "rel");
    SyncConfiguration writing;
    // The trailing slash differs from the path given to run(), so both spellings must lead to the
    // same lock.
    writing.sourcePath = folder.path().string() + "/";
    const auto held = RunLocks::claim(folders.settings, writing, RunLocks::Claim::source);
    ASSERT_TRUE(std::holds_alternative<RunLocks>(held));
    EXPECT_EQ(run(folder.path().string()), cli::failed);
    EXPECT_EQ(err.str(), "The library index of this source is being written by another run.\n");
    EXPECT_FALSE(fs::exists(folder.path() / "library.json"));
}

} // namespace
} // namespace vellora
