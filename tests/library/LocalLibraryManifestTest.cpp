/*
 * Checks the JSON text in which a library's albums are stored, comparing exact strings as well as
 * parsed records. Records go through encode to text and come back through decode, which also takes
 * other layouts, or through scanEncoded, which takes only the encoder's own layout and gives back
 * each album's piece of the text. encodeEntries then joins such pieces with newly encoded albums.
 * Several tests start from one fully filled album and change a field or two. Two short tests at
 * the end cover time conversion and the text for skipped folders.
 */
#include "library/LocalLibraryManifest.h"

#include "library/FileTime.h"
#include "library/LocalLibraryManifestGenerationSummary.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

// Returns a new record on each call, so a test can change its copy without affecting another. The
// sample rate is a whole number and the bitrate has a fraction, which shows both ways a
// floating-point value is written: 44100.0 and 1000123.5.
LocalLibraryManifestAlbum fullAlbum()
{
    return LocalLibraryManifestAlbum{
        .indexVersion = 2,
        .libraryAlbumCount = 3,
        .albumName = "Homogenic",
        .artistName = "Björk",
        .albumMBID = "c5b0d0c4-1c3b-4e5c-8e0b-7f3d2c0a1b2c",
        .releaseYear = "1997",
        .country = "GB",
        .label = "One Little Indian",
        .mediaFormat = "CD",
        .folderPath = "Björk/Homogenic",
        .tracks = {LocalLibraryManifestTrack{
            .filename = "01 Hunter.flac",
            .title = "Hunter",
            .trackMBID = "t-1",
            .releaseTrackMBID = "rt-1",
            .codec = "FLAC",
            .bitDepth = 16,
            .sampleRate = 44100,
            .bitrate = 1'000'123.5,
            .channels = 2,
            .fileSize = 31'000'000,
            .modifiedNS = 1'000'000'000'000'000'000,
            .modifiedAt = "2001-09-09T01:46:40Z",
        }},
    };
}

TEST(LocalLibraryManifestTest, WritesKeysInRecordOrderPrettyPrintedWithPlainSlashes)
{
    // The whole text is compared, so a changed key order, indent or escape, or a line break after
    // the last bracket, fails here.
    EXPECT_EQ(LocalLibraryManifest::encode({fullAlbum()}), R"([
  {
    "index_version": 2,
    "library_album_count": 3,
    "album_name": "Homogenic",
    "artist_name": "Björk",
    "album_mbid": "c5b0d0c4-1c3b-4e5c-8e0b-7f3d2c0a1b2c",
    "release_year": "1997",
    "country": "GB",
    "label": "One Little Indian",
    "media_format": "CD",
    "folder_path": "Björk/Homogenic",
    "tracks": [
      {
        "filename": "01 Hunter.flac",
        "title": "Hunter",
        "track_mbid": "t-1",
        "release_track_mbid": "rt-1",
        "codec": "FLAC",
        "bit_depth": 16,
        "sample_rate": 44100.0,
        "bitrate": 1000123.5,
        "channels": 2,
        "file_size": 31000000,
        "modified_ns": 1000000000000000000,
        "modified_at": "2001-09-09T01:46:40Z"
      }
    ]
  }
])");
    EXPECT_EQ(LocalLibraryManifest::encode({}), "[]");
}

TEST(LocalLibraryManifestTest, TextThatIsNotUtf8IsWrittenAsReplacementCharacters)
{
    // The byte E9 opens a three-byte UTF-8 sequence that is never continued, so the folder path is
    // not valid text. The file name is valid but holds a quote, a backslash, a line feed and a
    // control character, which JSON has to escape.
    LocalLibraryManifestAlbum album{
        .albumMBID = "id", .folderPath = "Caf\xE9", .tracks = {{.filename = "a\"\\\n\x01.flac"}}};
    const std::string text = LocalLibraryManifest::encode({album});
    // EF BF BD is U+FFFD in UTF-8. One broken byte becomes one replacement character, and decoding
    // can't bring the byte back.
    EXPECT_NE(text.find("\"folder_path\": \"Caf\xEF\xBF\xBD\""), std::string::npos) << text;
    EXPECT_NE(text.find(R"("filename": "a\"\\\n\u0001.flac")"), std::string::npos) << text;
    const auto decoded = LocalLibraryManifest::decode(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->front().tracks.front().filename, "a\"\\\n\x01.flac");
}

TEST(LocalLibraryManifestTest, ALargeIndexWrittenInPartsReadsAsOne)
{
    // Each album gets its own number in its path, so a lost, repeated or swapped album makes the
    // decoded list differ.
    std::vector<LocalLibraryManifestAlbum> albums(1001, fullAlbum());
    for (std::size_t i = 0; i < albums.size(); ++i)
        albums[i].folderPath = "Artist/Album " + std::to_string(i);
    const std::string text = LocalLibraryManifest::encode(albums);
    EXPECT_EQ(LocalLibraryManifest::decode(text), albums);
    EXPECT_TRUE(text.starts_with("[\n  {\n    \"index_version\": 2,")) << text.substr(0, 40);
    EXPECT_TRUE(text.ends_with("    ]\n  }\n]"));
    EXPECT_EQ(text.find("}{"), std::string::npos);
    // find stops at the brace that closes the first album, and adding 1 keeps that brace. Tracks
    // are indented deeper, so the pattern matches only between albums. The part before it, closed
    // with a line break and a bracket, must equal the first album encoded alone.
    EXPECT_EQ(LocalLibraryManifest::encode({albums.front()}), text.substr(0, text.find("},\n  {") + 1) + "\n]");
}

TEST(LocalLibraryManifestTest, AbsentValuesLeaveTheirKeysOut)
{
    LocalLibraryManifestAlbum album{.albumMBID = "id", .folderPath = "."};
    // A sample rate and a channel count of 0 are values that were set, unlike the fields not named
    // here, so they have to be written.
    album.tracks.push_back({.filename = "a.m4a", .title = "A", .codec = "AAC", .sampleRate = 0, .channels = 0});
    const std::string text = LocalLibraryManifest::encode({album});
    // The search is for bare substrings: track_mbid also finds release_track_mbid, and null shows
    // that an absent value is dropped and not written as null.
    for (const char* key : {"index_version", "release_year", "country", "label", "media_format", "bit_depth", "bitrate",
             "track_mbid", "null"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    EXPECT_NE(text.find("\"sample_rate\": 0.0"), std::string::npos);
    EXPECT_NE(text.find("\"channels\": 0"), std::string::npos);
    EXPECT_NE(text.find("\"folder_path\": \".\""), std::string::npos);
}

TEST(LocalLibraryManifestTest, DecodesWhatItWritesAndOlderFiles)
{
    EXPECT_EQ(LocalLibraryManifest::decode(LocalLibraryManifest::encode({fullAlbum(), fullAlbum()})),
        (std::vector{fullAlbum(), fullAlbum()}));
    // Known names are placed inside unknown values, such as folder_path within extra. An unknown
    // value has to be skipped whole, or the nested name would be read as the album's own. The
    // label after those values shows that reading carries on at the right place.
    const auto older = LocalLibraryManifest::decode(
        R"([{"album_mbid":"x","folder_path":"A","tracks":[{"filename":"1.flac","title":null,"unknown":[1,{"tracks":2}],)"
        R"("sample_rate":48000,"":{"title":1}}],"extra":{"folder_path":[null,{}]},"":[{}],"label":"L"}])");
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->front().indexVersion);
    EXPECT_EQ(older->front().label, "L");
    EXPECT_EQ(older->front().folderPath, "A");
    EXPECT_FALSE(older->front().tracks.front().title);
    EXPECT_EQ(older->front().tracks.front().sampleRate, 48000.0);
    EXPECT_EQ(LocalLibraryManifest::decode("[]"), std::vector<LocalLibraryManifestAlbum>{});
}

TEST(LocalLibraryManifestTest, RejectsTextThatDoesNotDecodeAsAWhole)
{
    // One bad value makes the whole text fail, so a caller does not get a partial list: the row
    // that ends in 2 has a good album first and is still refused. Other rows leave out folder_path
    // or filename, give null where a value is required, or put 1.5 in an integer.
    // 18446744073709551615 is above the signed 64-bit maximum of 9223372036854775807.
    for (const std::string& text :
        {
            std::string(""),
            std::string("{}"),
            std::string(R"([{"album_mbid":"x","tracks":[]}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[{"title":"no filename"}]}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[],"index_version":"2"}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[{"filename":"a","bit_depth":1.5}]}])"),
            std::string(R"([{"album_mbid":null,"folder_path":"A","tracks":[]}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[]})"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":null}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":{}}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[1]}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[],"file_size":1}, 2])"),
            std::string(
                R"([{"album_mbid":"x","folder_path":"A","tracks":[{"filename":"a","file_size":18446744073709551615}]}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[]}] trailing)"),
            std::string(R"({"albums":[]})"),
            // A known key of the wrong type, an object or array included, rejects the file: it was
            // once skipped, and the album reused without its name.
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[],"album_name":{"text":"B"}}])"),
            std::string(R"([{"album_mbid":"x","folder_path":["A"],"tracks":[]}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[{"filename":"a","title":["T"]}]}])"),
            std::string(R"([{"album_mbid":"x","folder_path":"A","tracks":[{"filename":{},"title":"T"}]}])"),
        })
        EXPECT_FALSE(LocalLibraryManifest::decode(text)) << text;
}

TEST(LocalLibraryManifestTest, FindsEachAlbumsOwnTextInWhatItWrote)
{
    auto plain = fullAlbum();
    // These characters are escaped in the text. The scan must undo the escapes to give back the
    // path, while the piece of text it returns for the album keeps them.
    plain.folderPath = "Band/\"Live\"\\Tab\tBell\x07";
    plain.tracks.push_back({.filename = "02 \xC3\xA9\x01.m4a", .fileSize = 5});
    LocalLibraryManifestAlbum empty{.libraryAlbumCount = -1, .albumMBID = "", .folderPath = "Empty"};
    const std::vector albums{fullAlbum(), plain, empty};
    const std::string text = LocalLibraryManifest::encode(albums);

    const auto scanned = LocalLibraryManifest::scanEncoded(text);
    ASSERT_TRUE(scanned) << text;
    ASSERT_EQ(scanned->size(), albums.size());
    for (std::size_t i = 0; i < albums.size(); ++i) {
        const std::string own = LocalLibraryManifest::encode({albums[i]});
        // An entry's text runs from its opening to its closing brace, without the indent before it
        // or the comma after it. With the array's brackets, line breaks and two spaces put back,
        // it is what encoding that album alone writes.
        EXPECT_EQ("[\n  " + std::string((*scanned)[i].text) + "\n]", own);
        EXPECT_EQ((*scanned)[i].albumCount, std::to_string(*albums[i].libraryAlbumCount));
        EXPECT_EQ((*scanned)[i].folderPath, albums[i].folderPath);
        EXPECT_EQ((*scanned)[i].indexVersion, albums[i].indexVersion);
        ASSERT_EQ((*scanned)[i].tracks.size(), albums[i].tracks.size());
        for (std::size_t t = 0; t < albums[i].tracks.size(); ++t) {
            EXPECT_EQ((*scanned)[i].tracks[t].filename, albums[i].tracks[t].filename);
            EXPECT_EQ((*scanned)[i].tracks[t].fileSize, albums[i].tracks[t].fileSize);
            EXPECT_EQ((*scanned)[i].tracks[t].modifiedNS, albums[i].tracks[t].modifiedNS);
        }
    }
    EXPECT_EQ(LocalLibraryManifest::scanEncoded("[]")->size(), 0u);
}

TEST(LocalLibraryManifestTest, KeptAlbumsWriteTheSameBytesAsTheirRecords)
{
    auto other = fullAlbum();
    other.folderPath = "Other";
    const std::string previous = LocalLibraryManifest::encode({fullAlbum(), other});
    const auto scanned = LocalLibraryManifest::scanEncoded(previous);
    ASSERT_TRUE(scanned);

    auto fresh = fullAlbum();
    fresh.folderPath = "New";
    // The count goes from 3 to 12345, so the digits inside each kept text have to be replaced by
    // longer ones, and the bytes after them move.
    fresh.libraryAlbumCount = 12345;
    auto expected = std::vector{fullAlbum(), fresh, other};
    for (auto& album : expected)
        album.libraryAlbumCount = 12345;
    // The new album stands between two kept ones, which checks the separators on both sides. The
    // kept entries hold pointers into scanned, so it has to stay alive until the call returns.
    EXPECT_EQ(LocalLibraryManifest::encodeEntries({KeptManifestAlbum{&scanned->at(0), 12345},
                  LocalLibraryManifest::encodeAlbum(fresh), KeptManifestAlbum{&scanned->at(1), 12345}}),
        LocalLibraryManifest::encode(expected));
}

// Each row is valid JSON that decodes to albums, but not in the encoder's own layout: keeping its
// text would keep what encoding the albums would not write.
TEST(LocalLibraryManifestTest, ScanningRefusesAnyOtherLayout)
{
    auto album = fullAlbum();
    album.albumName = "Homo\ngenic\x1F"; // control characters, which the encoder escapes one way only
    const std::string canonical = LocalLibraryManifest::encode({album});
    // Replaces the first match in a copy of the canonical text. If a pattern is no longer there,
    // say after a change to fullAlbum, the expectation names it before replace throws for the
    // position npos.
    const auto edited = [&](std::string_view from, std::string_view to) {
        std::string text = canonical;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    for (const std::string& text : std::vector{
             edited("\"index_version\": 2", "\"index_version\":  2"),
             edited("\"sample_rate\": 44100.0", "\"sample_rate\": 44100.00"),
             edited("\"sample_rate\": 44100.0", "\"sample_rate\": 44100"),
             edited("\"sample_rate\": 44100.0", "\"sample_rate\": 4.41e4"),
             edited("\"channels\": 2", "\"channels\": -0"),
             edited("Björk/Homogenic", "Björk\\/Homogenic"),
             edited("\"Hunter\"", "\"\\u0048unter\""),
             edited("\"label\": \"One Little Indian\",",
                 "\"label\": \"One Little Indian\",\n    \"label\": \"One Little Indian\","),
             edited("\"library_album_count\": 3,\n    ", ""),
             edited("\"country\": \"GB\",\n    \"label\": \"One Little Indian\"",
                 "\"label\": \"One Little Indian\",\n    \"country\": \"GB\""),
             edited("\"media_format\": \"CD\",", "\"media_format\": \"CD\",\n    \"extra\": 1,"),
             edited("\"media_format\": \"CD\",", "\"media_format\": null,"),
             edited("    \"tracks\"", "\t\"tracks\""),
             edited("Homo\\ngenic", "Homo\\u000agenic"),
             edited("\\u001f", "\\u001F"),
             canonical + "\n",
             " " + canonical,
             LocalLibraryManifest::encode({LocalLibraryManifestAlbum{.albumMBID = "x", .folderPath = "No count"}}),
             std::string(
                 R"([{"index_version":2,"library_album_count":1,"album_mbid":"x","folder_path":"A","tracks":[]}])"),
         }) {
        // Decoding has to succeed first, which shows that the scan refuses the layout and not
        // broken JSON.
        EXPECT_TRUE(LocalLibraryManifest::decode(text)) << text;
        EXPECT_FALSE(LocalLibraryManifest::scanEncoded(text)) << text;
    }
    // Without its label, the album is in the encoder's layout: that of an album that has none.
    auto unlabelled = album;
    unlabelled.label.reset();
    const std::string withoutLabel = edited("\"label\": \"One Little Indian\",\n    ", "");
    EXPECT_EQ(withoutLabel, LocalLibraryManifest::encode({unlabelled}));
    EXPECT_TRUE(LocalLibraryManifest::scanEncoded(withoutLabel));
    // Bytes that are not UTF-8 are not JSON at all.
    EXPECT_FALSE(LocalLibraryManifest::scanEncoded(edited("GB", "G\xC0")));
}

struct TimeCase {
    FileTime time;
    std::int64_t nanoseconds;
    const char* iso8601;
};

TEST(FileTimeTest, NanosecondsAndIso8601)
{
    // The nanoseconds count forward from the second, also before 1970: {-1, 500000000} is -1 s +
    // 0.5 s, so -500000000 ns, and its text is the second below, 23:59:59. The fraction is dropped
    // and not rounded, as the row with 999999999 shows. In the first saturating row, 10413792000 s
    // would be about 1.04e19 ns, above the 9.22e18 that fit.
    const std::vector<TimeCase> cases{
        {{1'000'000'000, 0}, 1'000'000'000'000'000'000, "2001-09-09T01:46:40Z"},
        {{1'714'566'896, 999'999'999}, 1'714'566'896'999'999'999, "2024-05-01T12:34:56Z"},
        {{0, 0}, 0, "1970-01-01T00:00:00Z"},
        {{-1, 500'000'000}, -500'000'000, "1969-12-31T23:59:59Z"},
        // Beyond the 64-bit nanosecond range the count saturates; the text stays exact.
        {{10'413'792'000, 0}, INT64_MAX, "2300-01-01T00:00:00Z"},
        {{-9'300'000'000, 0}, INT64_MIN, "1675-04-18T02:40:00Z"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.time.nanosecondsSinceEpoch(), row.nanoseconds) << row.iso8601;
        EXPECT_EQ(row.time.iso8601(), row.iso8601);
    }
}

TEST(GenerationSummaryTest, SkippedFolderText)
{
    // Zero gives no text at all, so a caller can leave the line out, and 1 takes the singular. C2
    // B7 is the middle dot in UTF-8.
    EXPECT_EQ(LocalLibraryManifestGenerationSummary{.skippedFolderCount = 0}.skippedFolderText(), std::nullopt);
    EXPECT_EQ(LocalLibraryManifestGenerationSummary{.skippedFolderCount = 1}.skippedFolderText(),
        "1 folder skipped \xC2\xB7 missing Release MBID");
    EXPECT_EQ(LocalLibraryManifestGenerationSummary{.skippedFolderCount = 2}.skippedFolderText(),
        "2 folders skipped \xC2\xB7 missing Release MBID");
}

} // namespace
} // namespace vellora
