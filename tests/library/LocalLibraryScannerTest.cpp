/*
 * Exercises the scan of a music folder, from the listing of its files to the fields read from each
 * one. findAudioFiles turns a folder into candidates, and readWithTimeout reads a candidate, first
 * with the fast reader and, where that refuses, through the media library. Either way the tags are
 * mapped to the same fields, which is tested on hand-made tags and on real files. The real files
 * are made once, in a folder that the RealAudioTest tests share, so a test that adds a file there
 * needs a name of its own.
 */
#include "library/LocalLibraryScanner.h"

#include "AudioBuilders.h"
#include "RealAudio.h"
#include "TemporaryFolder.h"
#include "library/FastAudioMetadataReader.h"
#include "library/MusicLibraryIndexError.h"
#include "platform/Cancelled.h"
#include "platform/media/MediaFallbackReader.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::vector<std::string> relativePaths(const std::vector<LocalAudioFileCandidate>& candidates)
{
    std::vector<std::string> paths;
    for (const auto& candidate : candidates)
        paths.push_back(candidate.relativePath);
    return paths;
}

TEST(FindAudioFilesTest, ListsSupportedRegularFilesInPlainStringOrder)
{
    TemporaryFolder folder;
    const auto root = folder.makeFolder("Library");
    // Extensions match in upper or lower case, while other types and anything under a dot name are
    // dropped. The order goes by bytes and not by language rules, so B (42 hex) comes before a (61
    // hex). Each file holds only the byte x, so the listing can't depend on the audio inside.
    for (const char* name :
        {"Album/b.flac", "Album/B.flac", "Album/a.flac", "Top.M4A", "Artist/Album/Track.FLAC", "Artist/Album/01.aac",
            "Album/Track.MP3", "Album/Track.wav", "Album/.hidden.flac", ".Hidden/in.flac", "Album/cover.jpg"}) {
        fs::create_directories((root / name).parent_path());
        writeFile(root / name, "x");
    }
    // Following this link would lead back to the root, and so round without end. The link to a
    // file and the pipe check that only regular files are listed; opening a pipe for reading could
    // wait for a writer.
    fs::create_directory_symlink(root, root / "Album/loop");
    fs::create_symlink(root / "Album/a.flac", root / "Album/link.flac");
    ::mkfifo((root / "Album/pipe.flac").c_str(), 0600);

    const auto candidates = LocalLibraryScanner::findAudioFiles(root);
    EXPECT_THAT(relativePaths(candidates),
        ElementsAre("Album/B.flac", "Album/a.flac", "Album/b.flac", "Artist/Album/01.aac", "Artist/Album/Track.FLAC",
            "Top.M4A"));
    EXPECT_EQ(relativePaths(LocalLibraryScanner::findAudioFiles(root.string() + "/")), relativePaths(candidates));
    EXPECT_EQ(candidates.front().path, (root / "Album/B.flac").string());
    EXPECT_EQ(candidates.front().fileSize, 1);
    struct stat status { };
    ::stat((root / "Album/B.flac").c_str(), &status);
    EXPECT_EQ(candidates.front().modificationDate, (FileTime{status.st_mtim.tv_sec, status.st_mtim.tv_nsec}));
}

TEST(FindAudioFilesTest, AFolderThatCannotBeListedIsAnError)
{
    TemporaryFolder folder;
    writeFile(folder.path() / "file", "");
    // A missing folder and a plain file both have to throw. An empty list would look like a
    // library with no music.
    for (const auto& path : {folder.path() / "missing", folder.path() / "file"}) {
        try {
            LocalLibraryScanner::findAudioFiles(path);
            FAIL() << path;
        } catch (const MusicLibraryIndexError& error) {
            EXPECT_EQ(error.message(), "Could not read the selected music folder");
        }
    }
}

/// `levels` folders "d", each inside the last, made through descriptors since their path soon
/// outgrows what the kernel takes; an audio file at the bottom. Removed by `rm`, which walks
/// any depth.
struct NestedFolders {
    TemporaryFolder folder;

    explicit NestedFolders(int levels)
    {
        // Only current is held between steps, and next is opened before current is closed, so this
        // code has at most two descriptors open at any depth.
        int current = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < levels; ++level) {
            ::mkdirat(current, "d", 0700);
            const int next = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = next;
        }
        ::close(::openat(current, "bottom.flac", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ::close(current);
    }
    ~NestedFolders()
    {
        // A destructor's body runs before its members are destroyed, so the deep tree is handed to
        // rm before folder's own destructor runs.
        ChildProcess remove = ChildProcess::start("/bin/rm", {"-rf", (folder.path() / "d").string()});
        remove.reap();
    }
    NestedFolders(const NestedFolders&) = delete;
    NestedFolders& operator=(const NestedFolders&) = delete;
};

// 17,000 levels once overflowed the stack with a frame, a descriptor and a buffer per level.
TEST(FindAudioFilesTest, DeepNestingIsListedOrFailsNamingTheFolder)
{
    // 1,500 levels make a relative path of 3,000 bytes before the file name, under Linux's limit
    // of 4,096 for one path. The 17,000 levels below make 34,000, far over it, and have to end in
    // an error and not a crash.
    const NestedFolders readable(1'500);
    const auto candidates = LocalLibraryScanner::findAudioFiles(readable.folder.path());
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_TRUE(candidates.front().relativePath.ends_with("d/d/bottom.flac"));

    const NestedFolders tooDeep(17'000);
    try {
        LocalLibraryScanner::findAudioFiles(tooDeep.folder.path());
        FAIL();
    } catch (const MusicLibraryIndexError& error) {
        EXPECT_TRUE(error.message().starts_with("A folder is nested too deeply to be read: d/d/d/")) << error.message();
    }
}

TEST(RelativePathTest, IsThePathBelowTheFolder)
{
    EXPECT_EQ(LocalLibraryScanner::relativePathOf("/music", "/music/Track.flac"), "Track.flac");
    EXPECT_EQ(
        LocalLibraryScanner::relativePathOf("/music/", "/music/Artist/Album/Track.flac"), "Artist/Album/Track.flac");
    // The dots are resolved on both sides: the folder becomes /music and the file /music/B/t.flac,
    // which leaves B/t.flac.
    EXPECT_EQ(LocalLibraryScanner::relativePathOf("/music/./x/..", "/music/A/../B/t.flac"), "B/t.flac");
    // A file outside the folder has no path below it, and gives its bare file name.
    EXPECT_EQ(LocalLibraryScanner::relativePathOf("/other", "/music/A/t.flac"), "t.flac");
}

LocalAudioFileCandidate candidateFor(const fs::path& path)
{
    // The relative path is the bare file name here, so that is what an error message shows. The
    // mapping works on data alone, so no such file needs to exist.
    return LocalAudioFileCandidate{.path = path.string(), .relativePath = path.filename().string(), .fileSize = 1000};
}

ParsedMetadata withTags(MetadataTags tags)
{
    return ParsedMetadata{.tags = std::move(tags), .codec = "FLAC"};
}

TEST(TagMappingTest, FirstUsefulTagWins)
{
    const auto candidate = candidateFor("/music/A/01 Intro.flac");
    // The album artist goes before the track artist. With no title tag, the title is the file name
    // without its extension, and a date is cut to its first four characters.
    const auto both = LocalLibraryScanner::makeScannedAudioFile(
        candidate, withTags({{"albumartist", {"X"}}, {"artist", {"Y"}}, {"date", {"1999-05-01"}}}));
    EXPECT_EQ(both.artist, "X");
    EXPECT_EQ(both.title, "01 Intro");
    EXPECT_EQ(both.releaseYear, "1999");
    EXPECT_EQ(LocalLibraryScanner::makeScannedAudioFile(candidate, withTags({{"artist", {"Y"}}})).artist, "Y");
    // An empty tag counts as missing, and with no artist tag to fall back on the artist is empty.
    // A date shorter than four characters is kept as it is.
    const auto none
        = LocalLibraryScanner::makeScannedAudioFile(candidate, withTags({{"albumartist", {""}}, {"date", {"99"}}}));
    EXPECT_EQ(none.artist, "");
    EXPECT_EQ(none.albumTitle, "");
    EXPECT_EQ(none.releaseYear, "99");
    // Four characters are counted, not four bytes: é, t, é and the space take six bytes, and a cut
    // after four would split the second é.
    EXPECT_EQ(LocalLibraryScanner::makeScannedAudioFile(candidate, withTags({{"date", {"\xC3\xA9t\xC3\xA9 2001"}}}))
                  .releaseYear,
        "\xC3\xA9t\xC3\xA9 ");

    const auto mp4 = LocalLibraryScanner::makeScannedAudioFile(candidate,
        withTags({{"\xC2\xA9nam", {"Only a title"}}, {"musicbrainz album id", {"rel"}},
            {"musicbrainz release track id", {"rt"}}, {"musicbrainz album release country", {"SE"}},
            {"organization", {"Label"}}, {"media", {"CD"}}}));
    EXPECT_EQ(mp4.title, "Only a title");
    EXPECT_EQ(mp4.artist, "");
    EXPECT_EQ(mp4.albumTitle, "");
    EXPECT_EQ(mp4.releaseMBID, "rel");
    EXPECT_EQ(mp4.releaseTrackMBID, "rt");
    EXPECT_EQ(mp4.country, "SE");
    EXPECT_EQ(mp4.label, "Label");
    EXPECT_EQ(mp4.mediaFormat, "CD");
}

TEST(TagMappingTest, MediaLibraryKeysAreNormalisedBeforeTheSuffixRules)
{
    // Keys that differ in case, spaces, underscores or percent escapes have to reach the same
    // fields: %A9nam is the title key with its first byte escaped. MUSICBRAINZ_RELEASETRACKID also
    // ends in TRACKID, so a loose match on the ending would take it for the recording.
    MediaProbe probe{
        .metadataItems = {{"itsk/%A9nam", "Percent title"}, {"ALBUM_ARTIST", "Album Artist"}, {"artist", "Artist"},
            {"MusicBrainz Album Id", "release"}, {"MUSICBRAINZ_RELEASETRACKID", "release track"},
            {"MusicBrainz Track Id", "recording"}, {"DATE", "2003"}, {"empty", ""}, {"RELEASECOUNTRY", "NO"}},
        .audio = MediaProbe::AudioStream{.sampleRate = 48000, .channels = 2},
        .duration = 1.5,
    };
    const auto scanned = LocalLibraryScanner::readWithMediaFramework(probe, candidateFor("/music/A/t.aac"));
    EXPECT_EQ(scanned.title, "Percent title");
    EXPECT_EQ(scanned.artist, "Album Artist");
    EXPECT_EQ(scanned.releaseMBID, "release");
    EXPECT_EQ(scanned.recordingMBID, "recording");
    EXPECT_EQ(scanned.releaseTrackMBID, "release track");
    EXPECT_EQ(scanned.releaseYear, "2003");
    EXPECT_EQ(scanned.country, "NO");
    EXPECT_EQ(scanned.codec, "AAC") << "an unknown codec takes the extension's name";
    EXPECT_EQ(scanned.duration, 1.5);

    probe.audio.reset();
    try {
        LocalLibraryScanner::readWithMediaFramework(probe, candidateFor("/music/A/t.aac"));
        FAIL();
    } catch (const MusicLibraryIndexError& error) {
        EXPECT_EQ(error.message(), "The indexed file contains no audio track: t.aac.");
    }
}

/// Real audio made by ffmpeg once for the whole suite.
class RealAudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TemporaryFolder;
        const auto& root = s_folder->path();
        makeAudio(root / "tone.flac", {"-ac", "2", "-ar", "48000", "-sample_fmt", "s32", "-c:a", "flac"},
            {"TITLE=Tone", "ARTIST=Sine", "MUSICBRAINZ_ALBUMID=release-flac"});
        makeAudio(root / "alac.m4a", {"-ac", "2", "-ar", "96000", "-sample_fmt", "s32p", "-c:a", "alac"},
            {"title=Lossless", "album=Apple"});
        makeAudio(root / "aac.m4a", {"-ac", "2", "-ar", "44100", "-c:a", "aac", "-b:a", "96k"}, {"title=Lossy"});
        makeAudio(root / "raw.aac", {"-ac", "2", "-ar", "44100", "-c:a", "aac", "-f", "adts"});
        makeAudio(root / "video only.aac", {"-c:v", "mpeg4", "-f", "mp4"}, {}, "color=c=black:s=16x16:d=0.2");
        // A FLAC stream behind an ID3 tag: the fast reader refuses it, the media library skips the tag.
        const std::string frame = "TIT2" + bigEndian(9, 4) + std::string(2, '\0') + '\0' + "ID3 name";
        // The frame's content is 9 bytes, one for the encoding and 8 for the text, and its 10-byte
        // header makes 19. The tag header stores that size with 7 bits in each byte, which below
        // 128 is the same as plain big-endian. The version string needs its length given, since it
        // holds zero bytes.
        const std::string id3 = "ID3" + std::string("\x03\x00\x00", 3) + bigEndian(frame.size(), 4) + frame;
        writeFile(root / "id3.flac", id3 + readFile(root / "tone.flac"));
        // A front cover whose description FFmpeg reports as its stream's title, behind the same tag.
        makeAudio(root / "picture.flac",
            {"-f", "lavfi", "-i", "color=c=red:s=8x8:d=0.04", "-map", "0", "-map", "1", "-frames:v", "1", "-c:v", "png",
                "-disposition:v", "attached_pic", "-metadata:s:v", "title=Cover description", "-c:a", "flac"},
            {"TITLE=Real Title"}, "sine=frequency=440:duration=0.2");
        writeFile(root / "covered.flac", id3 + readFile(root / "picture.flac"));
        writeFile(root / "garbage.flac", "this is not audio");
        // A box larger than what is left of the file, after every box the fast reader needs.
        const std::string junk = bigEndian(4000, 4) + "junk" + std::string(8, 'j');
        // The box claims 4,000 bytes but has only 16: 4 of size, 4 of type and 8 of content.
        writeFile(root / "junk.m4a", readFile(root / "aac.m4a") + junk);
        makeAudio(root / "video.m4a", {"-c:v", "mpeg4", "-f", "mp4"}, {}, "color=c=black:s=16x16:d=0.2");
        writeFile(root / "video junk.m4a", readFile(root / "video.m4a") + junk);
    }
    static void TearDownTestSuite() { delete s_folder; }

    /// Read as the file `name` of the album folder "Artist/Album" of a library.
    static ScannedAudioFile read(const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(45))
    {
        const auto path = s_folder->path() / name;
        // The file lies directly in s_folder. Artist/Album/ is added only to the relative path, so
        // a message shows whether it was built from that or from the real path.
        const auto candidate = LocalAudioFileCandidate{.path = path.string(),
            .relativePath = "Artist/Album/" + name,
            .fileSize = static_cast<std::int64_t>(fs::file_size(path))};
        return LocalLibraryScanner::readWithTimeout(candidate, limit, {});
    }

    // Gives the message of the exception that the read throws. If nothing is thrown, the fixed
    // text at the end makes the comparison fail and shows why.
    static std::string failureOf(const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(45))
    {
        try {
            read(name, limit);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no failure";
    }

    static TemporaryFolder* s_folder;
};

TemporaryFolder* RealAudioTest::s_folder = nullptr;

TEST_F(RealAudioTest, FlacAndM4aAreReadByTheFastReader)
{
    const auto flac = read("tone.flac");
    EXPECT_EQ(flac.codec, "FLAC");
    EXPECT_EQ(flac.sampleRate, 48000.0);
    EXPECT_EQ(flac.channelCount, 2);
    EXPECT_EQ(flac.bitDepth, 24) << "FLAC stores s32 input as 24 bits";
    EXPECT_NEAR(*flac.duration, 1.0, 0.01);
    EXPECT_EQ(flac.title, "Tone");
    EXPECT_EQ(flac.releaseMBID, "release-flac");

    const auto alac = read("alac.m4a");
    EXPECT_EQ(alac.codec, "ALAC");
    EXPECT_EQ(alac.sampleRate, 96000.0);
    EXPECT_EQ(alac.title, "Lossless");
    EXPECT_EQ(alac.albumTitle, "Apple");
    // A FLAC read this way has a duration and an M4A has none, so code that uses the field has to
    // allow for its absence.
    EXPECT_FALSE(alac.duration);

    const auto aac = read("aac.m4a");
    EXPECT_EQ(aac.codec, "AAC");
    EXPECT_EQ(aac.channelCount, 2);
    EXPECT_EQ(aac.sampleRate, 44100.0);
    EXPECT_EQ(aac.title, "Lossy");
}

TEST_F(RealAudioTest, WhatTheFastReaderRefusesTheMediaLibraryReads)
{
    const auto raw = read("raw.aac");
    EXPECT_EQ(raw.codec, "AAC");
    EXPECT_EQ(raw.sampleRate, 44100.0);
    EXPECT_EQ(raw.channelCount, 2);
    EXPECT_FALSE(raw.bitDepth);
    EXPECT_EQ(raw.title, "raw");

    // Only the container's tags and the first audio stream's count: a picture's description is
    // no title.
    EXPECT_EQ(read("covered.flac").title, "Real Title");

    const auto id3 = read("id3.flac");
    EXPECT_EQ(id3.codec, "FLAC");
    EXPECT_EQ(id3.sampleRate, 48000.0);
    EXPECT_EQ(id3.bitDepth, 24);
    EXPECT_TRUE(id3.duration);
}

// One table of tags for both readers: the same file gives the same fields whichever reads it.
TEST_F(RealAudioTest, BothReadersTakeTheSameTagsForEachField)
{
    const auto path = s_folder->path() / "tagged.flac";
    // Where two tags compete for a field, the file has both: album artist and artist, LABEL and
    // ORGANIZATION. The choice has to go by priority and not by position, since ORGANIZATION is
    // given first here and Label is expected.
    makeAudio(path, {"-ac", "1", "-ar", "8000", "-c:a", "flac"},
        {"TITLE=Song", "ARTIST=Track Artist", "ALBUMARTIST=Album Artist", "ALBUM=Record", "MUSICBRAINZ_ALBUMID=release",
            "MUSICBRAINZ_TRACKID=recording", "MUSICBRAINZ_RELEASETRACKID=release track", "DATE=2004-02-03",
            "RELEASECOUNTRY=SE", "ORGANIZATION=Old Label", "LABEL=Label", "MEDIA=CD"},
        "sine=frequency=440:duration=0.1");
    const auto candidate = LocalAudioFileCandidate{.path = path.string(),
        .relativePath = "Artist/Album/tagged.flac",
        .fileSize = static_cast<std::int64_t>(fs::file_size(path))};
    // Each reader is called directly, since readWithTimeout would settle on one and hide what the
    // other gives.
    const auto fast
        = LocalLibraryScanner::makeScannedAudioFile(candidate, FastAudioMetadataReader::read(path, candidate.fileSize));
    const auto fallback = LocalLibraryScanner::readWithMediaFramework(
        readWithMediaLibrary(path, std::chrono::steady_clock::now() + std::chrono::seconds(45), {}), candidate);
    const auto tagFields = [](const ScannedAudioFile& file) {
        return std::vector<std::optional<std::string>>{file.title, file.artist, file.albumTitle, file.releaseMBID,
            file.recordingMBID, file.releaseTrackMBID, file.releaseYear, file.country, file.label, file.mediaFormat};
    };
    EXPECT_EQ(tagFields(fast),
        (std::vector<std::optional<std::string>>{
            "Song", "Album Artist", "Record", "release", "recording", "release track", "2004", "SE", "Label", "CD"}));
    // The fast result has just been checked against fixed values, so equality here shows that both
    // are right and not merely alike.
    EXPECT_EQ(tagFields(fallback), tagFields(fast));
}

// Named by their path in the library, which tells one album's file from another's.
TEST_F(RealAudioTest, FilesNeitherReaderCanReadFailWithTheirPath)
{
    EXPECT_EQ(failureOf("video only.aac"), "The indexed file contains no audio track: Artist/Album/video only.aac.");
    // The words in brackets are FFmpeg's own for invalid data, so this check depends on that
    // library's message as well as on the scanner's.
    EXPECT_EQ(failureOf("garbage.flac"),
        "Could not read Artist/Album/garbage.flac: it is damaged or not an audio file that Vellora Sync can read "
        "(Invalid data found when processing input).");
}

// Refused by the fast reader as damaged, wherever the damage lies; the media library then decides.
TEST_F(RealAudioTest, DamagedM4aStructuresAreJudgedByTheMediaLibrary)
{
    // The extra box spoils only the end of aac.m4a, so the codec and title match those of the
    // intact file.
    const auto junk = read("junk.m4a");
    EXPECT_EQ(junk.codec, "AAC");
    EXPECT_EQ(junk.title, "Lossy");
    EXPECT_FALSE(junk.bitDepth) << "lossy audio has no bit depth";
    EXPECT_EQ(failureOf("video junk.m4a"), "The indexed file contains no audio track: Artist/Album/video junk.m4a.");
}

TEST_F(RealAudioTest, AReadPastItsLimitTimesOutAndAStopCancels)
{
    // A limit of zero has passed before the read can finish. Another test reads the same file with
    // the default limit, so the limit alone causes this failure.
    EXPECT_EQ(failureOf("raw.aac", std::chrono::milliseconds(0)), "Timed out while reading Artist/Album/raw.aac.");
    std::stop_source stop;
    stop.request_stop();
    const auto path = s_folder->path() / "raw.aac";
    // The stop is requested before the read begins and the limit is long, so the read must end
    // with Cancelled and not with a timeout.
    EXPECT_THROW(
        LocalLibraryScanner::readWithTimeout(LocalAudioFileCandidate{.path = path.string(), .relativePath = "raw.aac"},
            std::chrono::seconds(45), stop.get_token()),
        Cancelled);
}

} // namespace
} // namespace vellora
