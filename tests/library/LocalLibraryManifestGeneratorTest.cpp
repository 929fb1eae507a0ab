/*
 * Runs the index generator on small FLAC libraries built in a temporary folder and checks its
 * summary, the files it opens and the bytes of library.json. A test writes tracks, calls
 * generate(), changes the library, the index or the cache, and calls it again. Each such call
 * builds a new generator, so what one run passes to the next lies on disk: library.json and the
 * record in the cache folder. The lists of opened files and progress lines are cleared at the
 * start of generate(), so checks on them speak of the latest run. Parameterized suites reuse the
 * fixture with one change per row.
 */
#include "library/LocalLibraryManifestGenerator.h"

#include "AudioBuilders.h"
#include "FileSizeLimit.h"
#include "RowName.h"
#include "TemporaryFolder.h"
#include "library/IndexCacheRecord.h"
#include "library/MusicLibraryIndexError.h"
#include "platform/Cancelled.h"

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

namespace vellora {
namespace {

using namespace testing;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

/// The real reader, watched: which files it opened and how many reads ran at once.
struct ReadProbe {
    // Guards opened, because the generator calls the reader from several threads at once.
    std::mutex lock;
    std::vector<std::string> opened;
    std::atomic<int> inFlight = 0;
    // The peak over the whole life of the fixture: generate() clears opened but not this.
    std::atomic<int> mostInFlight = 0;
    std::chrono::milliseconds delay{0};

    // The returned function holds a pointer to this probe, so the probe must outlive the generator
    // it is given to.
    LocalLibraryManifestGenerator::FileReader reader()
    {
        return [this](const LocalAudioFileCandidate& candidate, std::stop_token stop) {
            const int now = ++inFlight;
            // Raises the peak without a lock. A failed exchange loads the current peak into seen
            // and the test runs again: with now 3 and seen 2, another thread storing 4 makes the
            // exchange fail, seen becomes 4 and the loop ends with 4 kept.
            for (int seen = mostInFlight; now > seen && !mostInFlight.compare_exchange_weak(seen, now);) { }
            {
                // Held for the push alone; the sleep and the read come after it is released, so
                // they can overlap.
                const std::lock_guard guard(lock);
                opened.push_back(candidate.relativePath);
            }
            std::this_thread::sleep_for(delay);
            // Counts the read as finished when the lambda is left, by a throw as well as by a
            // return; the return expression is evaluated first, so the read itself is still
            // counted.
            struct Leave {
                std::atomic<int>& count;
                ~Leave() { --count; }
            } leave{inFlight};
            return LocalLibraryManifestGenerator::defaultFileReader(candidate, stop);
        };
    }
};

// The members build on each other in this order: library needs folder, and index needs library.
// The cache lies beside the library, so its record is not among the files being indexed. Members
// are public because the rows of RememberedFolderCase change them from outside.
struct GeneratorTest : ::testing::Test {
    TemporaryFolder folder;
    fs::path library = folder.makeFolder("Library");
    fs::path index = library / "library.json";
    fs::path cache = folder.path() / "cache";
    ReadProbe probe;
    std::vector<std::string> progress;

    /// A FLAC file whose tags are the given comments.
    void track(const std::string& relative, const std::vector<std::string>& comments) const
    {
        fs::create_directories((library / relative).parent_path());
        // 441,000 samples at 44,100 per second make a track of ten seconds, the length the bitrate
        // check divides by.
        writeFile(library / relative, flacFile({streamInfo(44100, 2, 16, 441000), vorbisComments(comments)}));
    }

    LocalLibraryManifestGenerationSummary generate(std::stop_token stop = {})
    {
        progress.clear();
        probe.opened.clear();
        return LocalLibraryManifestGenerator(probe.reader(), cache)
            .generate(
                library, [this](const std::string& line) { progress.push_back(line); }, stop);
    }

    // Needs a library.json that decodes, as the optional is dereferenced unchecked; call it after
    // a run that succeeded.
    std::vector<LocalLibraryManifestAlbum> written() const { return *LocalLibraryManifest::decode(readFile(index)); }
};

TEST_F(GeneratorTest, AnEmptyLibraryWritesAnEmptyArray)
{
    EXPECT_EQ(generate(), (LocalLibraryManifestGenerationSummary{0, 0, 0, true}));
    EXPECT_EQ(readFile(index), "[]");
    // With no folder to index, no album line comes between the two.
    EXPECT_THAT(progress, ElementsAre("Finding audio files\xE2\x80\xA6", "Writing library.json\xE2\x80\xA6"));
}

TEST_F(GeneratorTest, FirstRunIndexesEachIdentifiedFolderAndASecondRunOpensNothing)
{
    // Three folders hold audio: the root, Album and Unidentified. In Album the first file sets the
    // release: 02 joins although its id differs in case, 03 joins without an id, and 04 stays out
    // with another id. Unidentified is skipped because its first file has no id, even though its
    // second has one.
    track("Rock/Band/Album/01.flac", {"TITLE=One", "MUSICBRAINZ_ALBUMID=rel-a", "MUSICBRAINZ_TRACKID=rec-1"});
    track("Rock/Band/Album/02.flac", {"TITLE=Two", "MUSICBRAINZ_ALBUMID=REL-A"});
    track("Rock/Band/Album/03.flac", {"TITLE=Three"});
    track("Rock/Band/Album/04.flac", {"TITLE=Other release", "MUSICBRAINZ_ALBUMID=rel-b"});
    track("Unidentified/01.flac", {"TITLE=No id"});
    track("Unidentified/02.flac", {"TITLE=Late id", "MUSICBRAINZ_ALBUMID=rel-c"});
    track("root.flac", {"MUSICBRAINZ_ALBUMID=rel-root", "DATE=2004-01-01", "LABEL=Own"});

    // Two albums, four tracks (three in Album and one in the root), one skipped folder, and a file
    // that was written.
    EXPECT_EQ(generate(), (LocalLibraryManifestGenerationSummary{2, 4, 1, true}));
    EXPECT_THAT(progress,
        ElementsAre("Finding audio files\xE2\x80\xA6", "Indexing album 1 / 3\xE2\x80\xA6",
            "Indexing album 2 / 3\xE2\x80\xA6", "Indexing album 3 / 3\xE2\x80\xA6",
            "Writing library.json\xE2\x80\xA6"));
    const auto albums = written();
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0].folderPath, ".");
    // No ALBUM tag is given, and the root does not take its folder's name, which is Library here.
    // Below the root, the names of the folder and its parent stand in for the missing tags.
    EXPECT_EQ(albums[0].albumName, "Music");
    EXPECT_EQ(albums[0].artistName, "");
    EXPECT_EQ(albums[0].releaseYear, "2004");
    EXPECT_EQ(albums[0].label, "Own");
    EXPECT_EQ(albums[1].folderPath, "Rock/Band/Album");
    EXPECT_EQ(albums[1].albumName, "Album");
    EXPECT_EQ(albums[1].artistName, "Band");
    EXPECT_EQ(albums[1].albumMBID, "rel-a");
    std::vector<std::string> names;
    for (const auto& t : albums[1].tracks)
        names.push_back(t.filename);
    EXPECT_THAT(names, ElementsAre("01.flac", "02.flac", "03.flac")) << "the other release stays out";
    EXPECT_EQ(albums[1].tracks[0].trackMBID, "rec-1");
    // Bits per second from the size of the whole file: eight bits a byte over ten seconds, so
    // 1,000 bytes would give 800.
    EXPECT_EQ(albums[1].tracks[0].bitrate,
        8.0 * static_cast<double>(fs::file_size(library / "Rock/Band/Album/01.flac")) / 10);
    for (const auto& album : albums) {
        EXPECT_EQ(album.libraryAlbumCount, 3) << "skipped folders count too";
        EXPECT_EQ(album.indexVersion, 2);
    }

    struct stat before { };
    ::stat(index.c_str(), &before);
    const auto summary = generate();
    // The mixed and the skipped folder are remembered in the cache, not read again.
    EXPECT_THAT(probe.opened, ::testing::IsEmpty());
    EXPECT_EQ(summary, (LocalLibraryManifestGenerationSummary{2, 4, 1, false}));
    struct stat after { };
    ::stat(index.c_str(), &after);
    // The two checks cover both ways of writing: replacing the file by a rename would change the
    // inode, and writing in place would change the time.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(GeneratorTest, OnlyAFolderWithAChangedFileIsReadAgain)
{
    track("A/Album/01.flac", {"MUSICBRAINZ_ALBUMID=a", "ALBUM=Alpha", "ALBUMARTIST=Ann"});
    track("A/Album/02.flac", {"MUSICBRAINZ_ALBUMID=a"});
    track("B/Album/01.flac", {"MUSICBRAINZ_ALBUMID=b"});
    generate();
    EXPECT_TRUE(generate().indexWasUpdated == false);
    EXPECT_TRUE(probe.opened.empty());

    // Leaves the access time alone and sets the modification time to 1,900,000,000 seconds, which
    // is 2030-03-17T17:46:40Z. The size and content stay, so the time alone shows the change.
    const timespec later[2] = {{0, UTIME_OMIT}, {1'900'000'000, 0}};
    ::utimensat(AT_FDCWD, (library / "A/Album/02.flac").c_str(), later, 0);
    const auto summary = generate();
    // A folder is read as a whole: 01 is opened again although only 02 changed, while B is kept.
    EXPECT_THAT(probe.opened, ::testing::UnorderedElementsAre("A/Album/01.flac", "A/Album/02.flac"));
    EXPECT_TRUE(summary.indexWasUpdated);
    EXPECT_EQ(written()[0].tracks[1].modifiedAt, "2030-03-17T17:46:40Z");

    // Within a millisecond is the same time; a stamp of the far future still indexes.
    const timespec nudge[2] = {{0, UTIME_OMIT}, {1'900'000'000, 900'000}};
    ::utimensat(AT_FDCWD, (library / "A/Album/02.flac").c_str(), nudge, 0);
    // The nudge is 900,000 ns, or 0.9 ms, just inside the tolerance.
    generate();
    EXPECT_TRUE(probe.opened.empty());
    const timespec farFuture[2] = {{0, UTIME_OMIT}, {10'413'792'000, 0}};
    ::utimensat(AT_FDCWD, (library / "B/Album/01.flac").c_str(), farFuture, 0);
    generate();
    // 10,413,792,000 seconds is about 1.04e19 ns, above the 64-bit limit of about 9.22e18, so the
    // number stops at the maximum. The text still names the true date and so cannot have been
    // derived from that number.
    EXPECT_EQ(written()[1].tracks[0].modifiedNS, INT64_MAX);
    EXPECT_EQ(written()[1].tracks[0].modifiedAt, "2300-01-01T00:00:00Z");
    generate();
    EXPECT_TRUE(probe.opened.empty()) << "a saturated time still matches itself";
}

// Albums kept from the previous index are copied as text, their count set again: the file must
// be the one reading every album again would write.
TEST_F(GeneratorTest, KeptAlbumsWriteWhatReadingThemAgainWould)
{
    // The quotes and the tab have to be escaped in JSON, so copying the text must neither undo the
    // escapes nor apply them twice.
    track("A/Album/01.flac", {"MUSICBRAINZ_ALBUMID=a", "ALBUM=Alpha \"1\"", "TITLE=Tab\there"});
    track("C/Album/01.flac", {"MUSICBRAINZ_ALBUMID=c"});
    track("D/Album/01.flac", {"MUSICBRAINZ_ALBUMID=d"});
    generate();
    // Without the index there is no album text to copy, so the albums have to be read from their
    // files.
    const auto readAgain = [&] {
        fs::remove(index);
        generate();
        return readFile(index);
    };
    // The changes add up, each made on the library the one before left. They put an album between
    // kept ones, remove one, add a skipped folder that alters only the count (3 to 4), and move an
    // album from last place to first.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { track("B/Album/01.flac", {"MUSICBRAINZ_ALBUMID=b"}); },
             [&] { fs::remove_all(library / "C"); },
             [&] { track("Unidentified/01.flac", {"TITLE=No id"}); },
             [&] { fs::rename(library / "D", library / "0"); },
         }) {
        change();
        generate();
        EXPECT_THAT(probe.opened, ::testing::Not(::testing::Contains("A/Album/01.flac"))) << "kept";
        // Taken before readAgain(), which deletes the file.
        const std::string kept = readFile(index);
        EXPECT_EQ(kept, readAgain());
        EXPECT_FALSE(generate().indexWasUpdated);
    }
}

TEST_F(GeneratorTest, NeverMoreThanFourReadsAtOnce)
{
    for (int i = 0; i < 10; ++i)
        track("Album/" + std::to_string(i) + ".flac", {"MUSICBRAINZ_ALBUMID=x"});
    // Holds each read long enough for others to start; with quick reads the peak could stay below
    // four.
    probe.delay = std::chrono::milliseconds(30);
    EXPECT_EQ(generate().indexedTrackCount, 10);
    // Equality checks both sides: the limit is kept, and ten files in one folder do reach it.
    EXPECT_EQ(probe.mostInFlight, 4);
}

// One library.json found by the run. SIZE and NS in the text stand for the real file's size and
// time, filled in by the test, and reused says whether its album may be kept.
struct PreviousIndexCase {
    const char* name;
    std::string text;
    bool reused;

    // GoogleTest finds this by argument lookup and names a failing row by it instead of dumping
    // its bytes.
    friend void PrintTo(const PreviousIndexCase& row, std::ostream* out) { *out << row.name; }
};

class PreviousIndexTest : public GeneratorTest, public ::testing::WithParamInterface<PreviousIndexCase> { };

TEST_P(PreviousIndexTest, IsReusedOnlyWhenItMatchesFileByFile)
{
    track("Album/01.flac", {"MUSICBRAINZ_ALBUMID=x", "TITLE=Real"});
    struct stat status { };
    ::stat((library / "Album/01.flac").c_str(), &status);
    const std::string size = std::to_string(status.st_size);
    const std::string ns
        = std::to_string(FileTime{status.st_mtim.tv_sec, status.st_mtim.tv_nsec}.nanosecondsSinceEpoch());
    std::string text = GetParam().text;
    for (const auto& [name, value] : {std::pair{"SIZE", size}, std::pair{"NS", ns}}) {
        // Replaces every occurrence, searching from the start each time. It ends because the
        // digits put in never contain the name, and the search minds case, so the key modified_ns
        // is untouched.
        for (std::size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, std::string(name).size(), value);
    }
    writeFile(index, text);
    // Without a record the album would be read again however well the text matched, and the rows
    // expecting reuse would fail.
    IndexCacheRecord(cache, library).remember({}); // as if these readers had written it

    const auto summary = generate();
    EXPECT_EQ(summary.indexedAlbumCount, 1);
    EXPECT_EQ(probe.opened.empty(), GetParam().reused);
    // "Kept" stands only in the prepared index and "Real" only in the file's tags, so the title
    // shows where the album came from.
    EXPECT_EQ(written()[0].tracks[0].title, GetParam().reused ? "Kept" : "Real");
    EXPECT_TRUE(LocalLibraryManifest::scanEncoded(readFile(index))) << "rewritten in the encoder's own layout";
}

// The placeholders are unquoted because they become JSON numbers; until then the text is not valid
// JSON.
const std::string kTrack = R"({"filename":"01.flac","title":"Kept","file_size":SIZE,"modified_ns":NS})";

// Reuse needs the current index version and a matching size and time for each file. A folder
// listed twice is still reused, from its first entry, which is the one with the track. A file
// listed twice makes its album unusable, and text that is damaged or no array counts as no index
// at all.
INSTANTIATE_TEST_SUITE_P(Cases, PreviousIndexTest,
    ::testing::Values(
        PreviousIndexCase{"matching",
            R"([{"index_version":2,"album_mbid":"x","folder_path":"Album","tracks":[)" + kTrack + "]}]", true},
        PreviousIndexCase{
            "olderVersion", R"([{"album_mbid":"x","folder_path":"Album","tracks":[)" + kTrack + "]}]", false},
        PreviousIndexCase{"otherVersion",
            R"([{"index_version":1,"album_mbid":"x","folder_path":"Album","tracks":[)" + kTrack + "]}]", false},
        PreviousIndexCase{"folderListedTwice",
            R"([{"index_version":2,"album_mbid":"x","folder_path":"Album","tracks":[)" + kTrack
                + R"(]},{"index_version":2,"album_mbid":"y","folder_path":"Album","tracks":[]}])",
            true},
        PreviousIndexCase{"fileListedTwice",
            R"([{"index_version":2,"album_mbid":"x","folder_path":"Album","tracks":[)" + kTrack + "," + kTrack + "]}]",
            false},
        PreviousIndexCase{"damaged", "[{\"index_version\":2,", false}, PreviousIndexCase{"notAnArray", "{}", false},
        PreviousIndexCase{"otherSize",
            R"([{"index_version":2,"album_mbid":"x","folder_path":"Album","tracks":[{"filename":"01.flac","title":"Kept","file_size":1,"modified_ns":NS}]}])",
            false}),
    RowName());

struct CacheRecordCase {
    const char* name;
    /// Done to the cache after a first run; none of it may keep an album an older reader wrote.
    std::function<void(const fs::path& cache)> change;

    friend void PrintTo(const CacheRecordCase& row, std::ostream* out) { *out << row.name; }
};

class ReaderRevisionTest : public GeneratorTest, public ::testing::WithParamInterface<CacheRecordCase> { };

/// The one record the first run left in the cache.
fs::path recordIn(const fs::path& cache)
{
    // Call it only after a run has left a record: an empty folder would give the end iterator,
    // which must not be dereferenced.
    return fs::directory_iterator(cache)->path();
}

// Albums written by an older reader are read once more, and then kept again; library.json keeps
// its bytes when reading gives the same.
TEST_P(ReaderRevisionTest, AlbumsFromAnotherReaderAreReadAgainOnce)
{
    track("A/01.flac", {"MUSICBRAINZ_ALBUMID=a"});
    track("B/01.flac", {"MUSICBRAINZ_ALBUMID=b"});
    generate();
    const std::string bytes = readFile(index);
    GetParam().change(cache);
    // Both files are opened, yet nothing is written, because the new text equals the old.
    EXPECT_FALSE(generate().indexWasUpdated);
    EXPECT_THAT(probe.opened, ::testing::UnorderedElementsAre("A/01.flac", "B/01.flac"));
    EXPECT_EQ(readFile(index), bytes);
    // A third run shows that the second renewed the record; otherwise the albums would be read on
    // every run.
    generate();
    EXPECT_THAT(probe.opened, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderRevisionTest,
    ::testing::Values(CacheRecordCase{"missing", [](const fs::path& cache) { fs::remove_all(cache); }},
        CacheRecordCase{"olderReader",
            [](const fs::path& cache) {
                const fs::path record = recordIn(cache);
                std::string text = readFile(record);
                // The length replaced is that of the key with a one-digit revision. If the key
                // were absent, replace() would throw for the position npos and the test would
                // fail.
                text.replace(text.find("\"readerRevision\":"), std::string("\"readerRevision\":2").size(),
                    "\"readerRevision\":1");
                writeFile(record, text);
            }},
        CacheRecordCase{"damaged", [](const fs::path& cache) { writeFile(recordIn(cache), "{\"library\":"); }},
        CacheRecordCase{"anotherLibrarys",
            [](const fs::path& cache) {
                // The revision is the current one, so the library path alone must rule the record
                // out.
                writeFile(recordIn(cache), R"({"library":"/elsewhere","readerRevision":2})");
            }}),
    RowName());

struct RememberedFolderCase {
    const char* name;
    /// Done to the library, its index or the cache after a first run.
    std::function<void(GeneratorTest&)> change;
    /// What the second run opens.
    std::vector<std::string> opened;

    friend void PrintTo(const RememberedFolderCase& row, std::ostream* out) { *out << row.name; }
};

class RememberedFolderTest : public GeneratorTest, public ::testing::WithParamInterface<RememberedFolderCase> { };

// A folder the index skipped or took only part of is read again only when its files change, and
// the record never changes what library.json says.
TEST_P(RememberedFolderTest, IsReadAgainOnlyWhenItChanged)
{
    // One folder of each kind: Mixed gives an album from 01 and leaves 02 out, Untagged is
    // skipped, and Tagged is taken whole. library.json alone cannot account for every file of the
    // first two, so the record has to.
    track("Mixed/01.flac", {"MUSICBRAINZ_ALBUMID=a"});
    track("Mixed/02.flac", {"MUSICBRAINZ_ALBUMID=b"});
    track("Untagged/01.flac", {"TITLE=Demo"});
    track("Untagged/02.flac", {"TITLE=Demo 2"});
    track("Tagged/01.flac", {"MUSICBRAINZ_ALBUMID=t"});
    generate();
    GetParam().change(*this);

    const auto summary = generate();
    EXPECT_THAT(probe.opened, ::testing::UnorderedElementsAreArray(GetParam().opened));
    const std::string bytes = readFile(index);
    generate();
    EXPECT_THAT(probe.opened, ::testing::IsEmpty()) << "remembered again";

    // Without the record every folder is read, which gives an independent result to compare with:
    // the same counts, the same bytes and so no write.
    fs::remove_all(cache);
    EXPECT_EQ(generate(),
        (LocalLibraryManifestGenerationSummary{
            summary.indexedAlbumCount, summary.indexedTrackCount, summary.skippedFolderCount, false}))
        << "reading every folder gives the same";
    EXPECT_EQ(readFile(index), bytes);
}

// Swaps the first occurrence only. A text that is not found fails the test, but the assertion
// returns from this helper alone and the test body runs on.
void rewriteRecord(const fs::path& cache, const std::string& from, const std::string& to)
{
    std::string text = readFile(recordIn(cache));
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    writeFile(recordIn(cache), text.replace(at, from.size(), to));
}

void touch(const fs::path& file)
{
    // Changes the modification time and nothing else, so a file of the same size must still count
    // as changed.
    const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), later, 0);
}

// The rows show what each store holds. Without library.json the albums of Mixed and Tagged are
// gone, while Untagged is still known as skipped from the record. Damage to the first folder's
// entry, Mixed, costs that folder alone. A record of another library or reader revision counts for
// nothing, so all five files are read, even those of Tagged, whose album is in the index.
INSTANTIATE_TEST_SUITE_P(Cases, RememberedFolderTest,
    ::testing::Values(RememberedFolderCase{"unchanged", [](GeneratorTest&) {}, {}},
        RememberedFolderCase{"changedFile",
            [](GeneratorTest& run) { run.track("Untagged/02.flac", {"TITLE=Demo 2, longer"}); },
            {"Untagged/01.flac", "Untagged/02.flac"}},
        RememberedFolderCase{"touchedFile", [](GeneratorTest& run) { touch(run.library / "Mixed/02.flac"); },
            {"Mixed/01.flac", "Mixed/02.flac"}},
        RememberedFolderCase{"addedFile", [](GeneratorTest& run) { run.track("Untagged/03.flac", {"TITLE=Demo 3"}); },
            {"Untagged/01.flac", "Untagged/02.flac", "Untagged/03.flac"}},
        RememberedFolderCase{"removedFile", [](GeneratorTest& run) { fs::remove(run.library / "Untagged/02.flac"); },
            {"Untagged/01.flac"}},
        RememberedFolderCase{"taggedSince",
            [](GeneratorTest& run) { run.track("Untagged/01.flac", {"MUSICBRAINZ_ALBUMID=u"}); },
            {"Untagged/01.flac", "Untagged/02.flac"}},
        RememberedFolderCase{"indexRemoved", [](GeneratorTest& run) { fs::remove(run.index); },
            {"Mixed/01.flac", "Mixed/02.flac", "Tagged/01.flac"}},
        RememberedFolderCase{"damagedRecord",
            [](GeneratorTest& run) { rewriteRecord(run.cache, "\"files\":[[", "\"files\":[7,["); },
            {"Mixed/01.flac", "Mixed/02.flac"}},
        RememberedFolderCase{"foreignRecord",
            [](GeneratorTest& run) { rewriteRecord(run.cache, "\"library\":\"", "\"library\":\"/elsewhere"); },
            {"Mixed/01.flac", "Mixed/02.flac", "Untagged/01.flac", "Untagged/02.flac", "Tagged/01.flac"}},
        RememberedFolderCase{"otherReaders",
            [](GeneratorTest& run) { rewriteRecord(run.cache, "\"readerRevision\":2", "\"readerRevision\":1"); },
            {"Mixed/01.flac", "Mixed/02.flac", "Untagged/01.flac", "Untagged/02.flac", "Tagged/01.flac"}}),
    RowName());

// A cache that cannot be written costs a second reading, never the run.
TEST_F(GeneratorTest, ACacheThatCannotBeWrittenFailsNothing)
{
    track("A/01.flac", {"MUSICBRAINZ_ALBUMID=a"});
    // A plain file at this path keeps the cache folder from being created.
    writeFile(cache, "a file where the folder should be");
    EXPECT_EQ(generate().indexedAlbumCount, 1);
    EXPECT_EQ(generate().indexedAlbumCount, 1);
    // The second run reads the file again although library.json matches it, because no record
    // tells which reader wrote that index.
    EXPECT_THAT(probe.opened, ElementsAre("A/01.flac"));
}

TEST_F(GeneratorTest, AFailedReadFailsTheRunAndLeavesThePreviousIndex)
{
    track("A/01.flac", {"MUSICBRAINZ_ALBUMID=a"});
    writeFile(library / "A/02.aac", "not audio at all");
    // Not JSON, so nothing can be reused from it; it only shows whether the file was touched.
    writeFile(index, "previous");
    EXPECT_THROW(generate(), std::exception);
    EXPECT_EQ(readFile(index), "previous");
}

// An editor or a sync client writing over library.json in place meanwhile: the run goes on with
// what it read, and never ends with a signal.
TEST_F(GeneratorTest, APreviousIndexCutShortDuringTheRunIsStillKept)
{
    track("A/01.flac", {"MUSICBRAINZ_ALBUMID=a", "TITLE=Kept"});
    track("B/01.flac", {"MUSICBRAINZ_ALBUMID=b"});
    generate();
    // The longer title changes the size, so B is read while A is kept from the index.
    track("B/01.flac", {"MUSICBRAINZ_ALBUMID=b", "TITLE=Read again"});
    // Cleared by hand, since this test runs its own generator and not the fixture's generate().
    probe.opened.clear();
    auto reader = probe.reader();
    LocalLibraryManifestGenerator generator(
        [&](const LocalAudioFileCandidate& candidate, std::stop_token token) {
            // Empties the index while B is being read. By then the run has compared the old index
            // with the files, but has yet to write A's album from it, so A's text must not depend
            // on the file any more.
            fs::resize_file(index, 0);
            return reader(candidate, token);
        },
        cache);
    generator.generate(library, [](const std::string&) {}, {});
    EXPECT_THAT(probe.opened, ElementsAre("B/01.flac"));
    const auto albums = written();
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0].tracks.at(0).title, "Kept");
    EXPECT_EQ(albums[1].tracks.at(0).title, "Read again");
}

TEST_F(GeneratorTest, AnIndexThatCannotBeWrittenLeavesThePreviousOne)
{
    track("A/01.flac", {"MUSICBRAINZ_ALBUMID=a"});
    writeFile(index, "previous");
    {
        // One album takes more than 64 bytes, so the write fails partway. The limit object lives
        // in this block alone, ahead of the checks below.
        FileSizeLimit limit(64);
        EXPECT_THROW(generate(), std::system_error);
    }
    EXPECT_EQ(readFile(index), "previous");
    // The two entries are the folder A and library.json itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(library), fs::directory_iterator()), 2)
        << "no temporary file is left";
}

TEST_F(GeneratorTest, AStopEndsTheRunWithoutWriting)
{
    for (int i = 0; i < 8; ++i)
        track("Album " + std::to_string(i) + "/01.flac", {"MUSICBRAINZ_ALBUMID=x"});
    std::stop_source stop;
    auto reader = probe.reader();
    LocalLibraryManifestGenerator generator(
        [&](const LocalAudioFileCandidate& candidate, std::stop_token token) {
            // Asks for the stop from inside a read, when two folders are done and five are still
            // to come.
            if (candidate.relativePath.starts_with("Album 2/"))
                stop.request_stop();
            return reader(candidate, token);
        },
        cache);
    EXPECT_THROW(generator.generate(
                     library, [](const std::string&) {}, stop.get_token()),
        Cancelled);
    EXPECT_FALSE(fs::exists(index));
    // Albums 0, 1 and 2: the probe notes a file before reading it, so the read that asked for the
    // stop counts too. A fourth would mean that folders were started ahead or that the stop was
    // noticed late.
    EXPECT_EQ(probe.opened.size(), 3u) << "the run ends at the next folder";
}

TEST_F(GeneratorTest, AMissingLibraryIsAnError)
{
    fs::remove_all(library);
    try {
        generate();
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // and fails the test as well, so a bare filesystem error would not do.
        FAIL();
    } catch (const MusicLibraryIndexError& error) {
        EXPECT_EQ(error.message(), "Could not read the selected music folder");
    }
}

} // namespace
} // namespace vellora
