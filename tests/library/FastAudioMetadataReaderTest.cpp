/*
 * Checks what the metadata reader takes from FLAC and MP4 files, and the message it fails with, by
 * writing built bytes to a temporary folder and reading them back. One fixture serves both
 * formats, and the extension of the file name picks the parser. Plain tests cover tags, stream
 * properties and very large or deeply nested input; table-driven ones run rows of damaged files
 * and of sound track variants. A damaged row must end in the reader's own error type, as another
 * exception passes through the helper and fails the test.
 */
#include "library/FastAudioMetadataReader.h"

#include "AudioBuilders.h"
#include "RowName.h"
#include "TemporaryFolder.h"
#include "library/MusicLibraryIndexError.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace testing;
using Tags = MetadataTags;
namespace fs = std::filesystem;

struct ReaderTest : ::testing::Test {
    TemporaryFolder folder;

    fs::path file(const std::string& name, const std::string& bytes) const
    {
        writeFile(folder.path() / name, bytes);
        return folder.path() / name;
    }

    // The listed size goes to the reader apart from the bytes, so a test can claim ten megabytes
    // for a very small file.
    ParsedMetadata read(const std::string& name, const std::string& bytes, std::int64_t listedSize = 0) const
    {
        return FastAudioMetadataReader::read(file(name, bytes), listedSize);
    }

    std::string failureOf(const std::string& name, const std::string& bytes) const
    {
        try {
            read(name, bytes);
        } catch (const MusicLibraryIndexError& error) {
            return error.message();
        }
        // A read that succeeds returns a text no row expects, so a missing error shows up as a
        // plain mismatch.
        return "no failure";
    }
};

const std::string kPlainFlac = flacFile({streamInfo(44100, 2, 16, 44100), vorbisComments({"TITLE=Song"})});

using FlacReaderTest = ReaderTest;

TEST_F(FlacReaderTest, ExtensionDecidesTheParserWhateverItsCase)
{
    // The same valid FLAC bytes are used under each name, so the results differ by extension
    // alone. The message repeats the extension as the file spells it, which leaves a gap when
    // there is none.
    EXPECT_EQ(read("Song.FLAC", kPlainFlac).codec, "FLAC");
    EXPECT_EQ(failureOf("Song.aac", kPlainFlac), "The fast metadata reader does not support aac.");
    EXPECT_EQ(failureOf("Song.AAC", kPlainFlac), "The fast metadata reader does not support AAC.");
    EXPECT_EQ(failureOf("Song", kPlainFlac), "The fast metadata reader does not support .");
}

TEST_F(FlacReaderTest, CommentsBecomeLowerCasedTagsInFileOrder)
{
    // The first equals sign splits a comment, so ARTIST=A=B keeps A=B. An empty value, a comment
    // without an equals sign and bytes that are not UTF-8 leave no tag. The literal is cut after
    // the hex escapes because B and E are hex digits and would be read into the escape. The stream
    // info follows the comments here, so the order of the two must not matter.
    const auto metadata = read("a.flac",
        flacFile({vorbisComments({"ARTIST=A=B", "Album=One", "ALBUM=Two", "TITLE=", "NOEQUALS",
                      "\xC3\x9C"
                      "BER=x",
                      "BAD=\xFF\xFE", "MUSICBRAINZ_ALBUMID=9e5c"}),
            streamInfo(44100, 2, 16, 0)}));
    EXPECT_EQ(metadata.tags,
        (Tags{{"artist", {"A=B"}}, {"album", {"One", "Two"}},
            {"\xC3\xBC"
             "ber",
                {"x"}},
            {"musicbrainz_albumid", {"9e5c"}}}));
}

// Any number of 16 MiB comment blocks: what one file keeps is capped, and what it needs is kept.
TEST_F(FlacReaderTest, HugeCommentsArePassedOverAndWhatAFileKeepsIsCapped)
{
    std::vector<FlacBlock> blocks{streamInfo(44100, 2, 16, 44100), vorbisComments({"TITLE=Song"})};
    for (int index = 0; index < 8; ++index)
        blocks.push_back(vorbisComments({"LYRICS=" + std::string(1'000'000, 'x')}));
    // The notes add up to 40 times 60,000, or 2,400,000 bytes, well past the 1,048,576 that may be
    // kept. With the key counted for each value, at most 17 of them fit, so the lower bound of ten
    // shows that the cap does not discard them altogether.
    for (int index = 0; index < 40; ++index)
        blocks.push_back(vorbisComments({"NOTE=" + std::string(60'000, 'y')}));
    const ParsedMetadata metadata = read("huge.flac", flacFile(blocks));
    EXPECT_EQ(metadata.tags.at("title"), std::vector<std::string>{"Song"});
    EXPECT_FALSE(metadata.tags.contains("lyrics"));
    std::size_t kept = 0;
    for (const auto& [key, values] : metadata.tags)
        for (const auto& value : values)
            kept += key.size() + value.size();
    EXPECT_LE(kept, std::size_t{1024} * 1024);
    EXPECT_GE(metadata.tags.at("note").size(), std::size_t{10});
}

TEST_F(FlacReaderTest, StreamInfoGivesPropertiesAndTheFilesAverageBitRate)
{
    // 441,000 samples at 44,100 a second last 10 seconds, and the listed 10,000,000 bytes times 8
    // over 10 seconds give 8,000,000 bits a second.
    const auto metadata = read("a.flac", flacFile({streamInfo(44100, 2, 16, 441000)}), 10'000'000);
    EXPECT_EQ(metadata.sampleRate, 44100.0);
    EXPECT_EQ(metadata.channels, 2);
    EXPECT_EQ(metadata.bitDepth, 16);
    EXPECT_EQ(metadata.duration, 10.0);
    EXPECT_EQ(metadata.bitrate, 8'000'000.0);

    // A sample count of zero means an unknown length in FLAC, so neither a duration nor a bit rate
    // can be worked out.
    const auto noSamples = read("b.flac", flacFile({streamInfo(96000, 6, 24, 0)}), 10'000'000);
    EXPECT_EQ(noSamples.sampleRate, 96000.0);
    EXPECT_EQ(noSamples.channels, 6);
    EXPECT_EQ(noSamples.bitDepth, 24);
    EXPECT_FALSE(noSamples.duration);
    EXPECT_FALSE(noSamples.bitrate);

    // The packed properties end at byte 18, so a block of 17 bytes is one short. It leaves the
    // properties at their defaults without failing the file, and the tags are still read.
    const auto shortBlock = read("c.flac", flacFile({{0, std::string(17, '\x7F')}, vorbisComments({"TITLE=x"})}));
    EXPECT_EQ(shortBlock.sampleRate, 0.0);
    EXPECT_FALSE(shortBlock.bitDepth);
    EXPECT_EQ(shortBlock.tags.at("title"), std::vector<std::string>{"x"});
}

TEST_F(FlacReaderTest, SkipsPicturesAndPaddingWithoutReadingThem)
{
    // The audio after the last block is filled with 01 bytes. Taken for another header, they would
    // declare a padding block of 0x010101, or 65,793, bytes, which runs past the end. The read
    // succeeds because it stops at the last-block flag.
    const auto metadata = read("a.flac",
        flacFile({streamInfo(48000, 2, 24, 48000), {6, std::string(150'000, '\x55')}, padding(8192),
                     vorbisComments({"TITLE=After the picture"})},
            std::string(4096, '\x01')));
    EXPECT_EQ(metadata.tags.at("title"), std::vector<std::string>{"After the picture"});
    EXPECT_EQ(metadata.sampleRate, 48000.0);
}

// A row for the damaged-file tests of both formats. The bytes are a std::string because they may
// hold zero bytes, and PrintTo makes a failing row print its name instead of binary content.
struct DamagedCase {
    const char* name;
    std::string bytes;
    const char* message;

    friend void PrintTo(const DamagedCase& row, std::ostream* out) { *out << row.name; }
};

class DamagedFlacTest : public ReaderTest, public ::testing::WithParamInterface<DamagedCase> { };

TEST_P(DamagedFlacTest, FailsWithItsMessage)
{
    EXPECT_EQ(failureOf("damaged.flac", GetParam().bytes), GetParam().message);
}

// In commentPastItsBlock the block declares 30 bytes; the vendor text, the count and the comment's
// length use 21, which leaves 9 for a comment of 106. The padding behind it keeps the file long
// enough that the block's own end has to stop the read.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedFlacTest,
    ::testing::Values(DamagedCase{"id3Start", "ID3\x04" + kPlainFlac, "Invalid FLAC header"},
        DamagedCase{"emptyFile", "", "Unexpected end of audio file"},
        DamagedCase{"onlyMarker", "fLaC", "Unexpected end of audio file"},
        DamagedCase{"truncatedHeader", "fLaC\x84\x00", "Unexpected end of audio file"},
        DamagedCase{"blockPastTheEnd", flacFile({{1, "short", 1000}}), "Unexpected end of audio file"},
        DamagedCase{
            "noLastBlock", kPlainFlac.substr(0, 4) + "\x01" + bigEndian(2, 3) + "xx", "Unexpected end of audio file"},
        DamagedCase{
            "commentCountPastTheEnd", flacFile({vorbisComments({"TITLE=a"}, 5)}), "Unexpected end of audio file"},
        DamagedCase{"hugeCommentCount", flacFile({vorbisComments({}, 0xFFFFFFFF)}), "Unexpected end of audio file"},
        DamagedCase{"commentPastItsBlock",
            flacFile({{4, vorbisComments({"TITLE=" + std::string(100, 'x')}).data, 30}, padding(200)}),
            "Unexpected end of audio file"},
        DamagedCase{"commentLengthPastTheEnd",
            "fLaC\x84" + bigEndian(21, 3) + littleEndian(0, 4) + littleEndian(1, 4) + littleEndian(0xFFFFFFF0, 4),
            "Unexpected end of audio file"}),
    RowName());

using Mp4ReaderTest = ReaderTest;

const std::string kAacTrack = track("soun", sampleEntry("mp4a", 2, 16, 44100, bitrateBox(256000)));
const std::string kTitle = item("\xA9nam", "Title");
const std::string kTitledUdta = box("udta", fullBox("meta", box("ilst", kTitle)));

TEST_F(Mp4ReaderTest, ReadsTheSoundTrackAndTheItemList)
{
    // The item codes start with the single byte A9, and the expected keys hold it as UTF-8, C2 A9,
    // with the letters lowered. The cover and the track number leave no tag. A freeform item is
    // filed under its lowered name whatever its mean box says, and the control character and the
    // zero-width space around release-id are stripped.
    const auto metadata = read("a.m4a",
        m4aFile(kAacTrack,
            item("\xA9nam", "Title")
                + item("\xA9"
                       "ART",
                    "Artist")
                + item("aART", "Album Artist")
                + item("\xA9"
                       "alb",
                    "Album")
                + item("\xA9"
                       "day",
                    "2001-02-03")
                + box("covr", dataBox(std::string(100'000, 'J'), 13)) + item("trkn", "ignored")
                + freeform("MusicBrainz Album Id", "\x01release-id\xE2\x80\x8B")
                + freeform("MusicBrainz Track Id", "track-id", "org.example"),
            std::string(50'000, '\0')));
    EXPECT_EQ(metadata.codec, "AAC");
    EXPECT_EQ(metadata.channels, 2);
    EXPECT_EQ(metadata.bitDepth, 16);
    EXPECT_EQ(metadata.sampleRate, 44100.0);
    EXPECT_EQ(metadata.bitrate, 256000.0);
    EXPECT_FALSE(metadata.duration);
    EXPECT_EQ(metadata.tags,
        (Tags{{"\xC2\xA9nam", {"Title"}},
            {"\xC2\xA9"
             "art",
                {"Artist"}},
            {"aart", {"Album Artist"}},
            {"\xC2\xA9"
             "alb",
                {"Album"}},
            {"\xC2\xA9"
             "day",
                {"2001-02-03"}},
            {"musicbrainz album id", {"release-id"}}, {"musicbrainz track id", {"track-id"}}}));
}

struct Mp4Case {
    const char* name;
    std::string bytes;
    std::string codec;
    std::int64_t channels;
    std::optional<std::int64_t> bitDepth;
    double sampleRate;
    std::optional<double> bitrate;

    friend void PrintTo(const Mp4Case& row, std::ostream* out) { *out << row.name; }
};

class Mp4PropertiesTest : public ReaderTest, public ::testing::WithParamInterface<Mp4Case> { };

TEST_P(Mp4PropertiesTest, TakeTheFirstSoundTrack)
{
    const auto metadata = read("a.m4a", GetParam().bytes);
    EXPECT_EQ(metadata.codec, GetParam().codec);
    EXPECT_EQ(metadata.channels, GetParam().channels);
    EXPECT_EQ(metadata.bitDepth, GetParam().bitDepth);
    EXPECT_EQ(metadata.sampleRate, GetParam().sampleRate);
    EXPECT_EQ(metadata.bitrate, GetParam().bitrate);
}

// The sample entry's 16-bit rate cannot hold 96000, so alacCookieAt96k leaves it at 0 and the
// value comes from the cookie. A cookie of version 1 is ignored, and the entry's own 2, 16 and
// 44100 stand. shortSampleEntry has 20 of the 28 bytes, which gives a codec but no properties.
// Five trailing bytes are too few for a box header and are let pass, and a box of size zero takes
// in the rest of the file.
INSTANTIATE_TEST_SUITE_P(Cases, Mp4PropertiesTest,
    ::testing::Values(
        Mp4Case{"alacCookieAt96k",
            m4aFile(track("soun", sampleEntry("alac", 2, 24, 0, alacCookie(0, 24, 2, 2'500'000, 96000))), ""), "ALAC",
            2, 24, 96000.0, 2'500'000.0},
        Mp4Case{"alacCookieOfAnotherVersion",
            m4aFile(track("soun", sampleEntry("alac", 2, 16, 44100, alacCookie(1, 24, 6, 9, 96000))), ""), "ALAC", 2,
            16, 44100.0, std::nullopt},
        Mp4Case{"aacWithoutBitRateBox", m4aFile(track("soun", sampleEntry("mp4a", 1, 16, 22050)), ""), "AAC", 1, 16,
            22050.0, std::nullopt},
        Mp4Case{"videoTrackFirst",
            m4aFile(track("vide", sampleEntry("avc1", 9, 9, 9)) + track("soun", sampleEntry("mp4a", 2, 16, 48000)), ""),
            "AAC", 2, 16, 48000.0, std::nullopt},
        Mp4Case{"otherCodecUpperCased", m4aFile(track("soun", sampleEntry("ac-3", 6, 16, 48000)), ""), "AC-3", 6, 16,
            48000.0, std::nullopt},
        Mp4Case{"noSoundTrack", m4aFile(track("vide", sampleEntry("avc1", 9, 9, 9)), ""), "M4A", 0, std::nullopt, 0.0,
            std::nullopt},
        Mp4Case{"shortSampleEntry", m4aFile(track("soun", box("ac-3", std::string(20, '\x01'))), ""), "AC-3", 0,
            std::nullopt, 0.0, std::nullopt},
        Mp4Case{"sixtyFourBitMediaData",
            box("ftyp", "M4A ") + box64("mdat", std::string(64, '\0')) + moov(kAacTrack, "") + "\x01\x02\x03\x04\x05",
            "AAC", 2, 16, 44100.0, 256000.0},
        Mp4Case{"sizeZeroBoxEndsTheWalk", box("ftyp", "M4A ") + moov(kAacTrack, "") + bigEndian(0, 4) + "free" + "xyz",
            "AAC", 2, 16, 44100.0, 256000.0}),
    RowName());

TEST_F(Mp4ReaderTest, TextItemsDecodeOrAreLeftOut)
{
    // Five bytes of data are fewer than the eight of type and locale, the second item has no data
    // box, the third is empty, and a name box of three bytes lacks room for its version and flags.
    // The date starts with the UTF-16 byte order mark FE FF and is decoded as such though its type
    // says UTF-8; the length 6 is passed because the text holds zero bytes.
    const auto metadata = read("a.m4a",
        m4aFile(kAacTrack,
            box("\xA9nam", box("data", "short"))
                + box("\xA9"
                      "alb",
                    box("free", ""))
                + item("\xA9"
                       "ART",
                    "")
                + box("\xA9"
                      "day",
                    dataBox(std::string("\xFE\xFF\x00"
                                        "2\x00"
                                        "0",
                        6)))
                + box("----", box("name", "abc") + dataBox("name too short"))));
    EXPECT_EQ(metadata.tags,
        (Tags{{"\xC2\xA9"
               "day",
            {"20"}}}));
}

TEST_F(Mp4ReaderTest, MediaDataOfAnySizeIsSteppedOver)
{
    // The moov comes after a media data box that is only walked past by its header.
    std::string bytes = box("ftyp", "M4A ") + bigEndian(8 + 10'000'000, 4) + "mdat";
    // Read as boxes, the zeros would be a box of size zero, which ends the walk before moov.
    bytes += std::string(10'000'000, '\0') + moov(kAacTrack, item("\xA9nam", "Late"));
    EXPECT_EQ(read("a.m4a", bytes).tags.at("\xC2\xA9nam"), std::vector<std::string>{"Late"});
}

// 100,000 nested udta boxes (800 KB) once overflowed the stack in the item-list search.
TEST_F(Mp4ReaderTest, DeepNestingEndsTheSearchInsteadOfTheProgram)
{
    constexpr std::uint64_t kDepth = 100'000;
    std::string nested;
    nested.reserve(8 * kDepth);
    // Each size covers the box itself and the levels below: the outermost declares 800,000 bytes
    // and the innermost 8, so the nesting is well formed and ends in one place.
    for (std::uint64_t level = 0; level < kDepth; ++level)
        nested += bigEndian(8 * (kDepth - level), 4) + "udta";
    const ParsedMetadata metadata = read("deep.m4a", box("ftyp", "M4A ") + box("moov", kAacTrack + nested));
    // The search gives up without an error, and the properties of the track in front of the nest
    // are kept.
    EXPECT_EQ(metadata.codec, "AAC");
    EXPECT_TRUE(metadata.tags.empty());
}

// A million boxes before the item list: they are walked past, never kept.
TEST_F(Mp4ReaderTest, ManySmallBoxesAreWalkedOneAtATime)
{
    std::string free;
    for (int index = 0; index < 1'000'000; ++index)
        free += box("free", "");
    const ParsedMetadata metadata
        = read("boxes.m4a", box("ftyp", "M4A ") + moov(free + kAacTrack, item("\xA9nam", "Found")));
    EXPECT_EQ(metadata.codec, "AAC");
    EXPECT_EQ(metadata.tags.at("\xC2\xA9nam"), std::vector<std::string>{"Found"});
}

class DamagedMp4Test : public ReaderTest, public ::testing::WithParamInterface<DamagedCase> { };

TEST_P(DamagedMp4Test, FailsWithItsMessage)
{
    EXPECT_EQ(failureOf("damaged.m4a", GetParam().bytes), GetParam().message);
}

// A 32-bit size below 8, a 64-bit size below 16 and a box that runs past its parent count as
// broken structure; a 64-bit header cut at 12 of its 16 bytes counts as an unexpected end. An
// empty file has no boxes, so it fails for want of moov. An mp4a entry of 20 bytes fails, as its
// children would begin after 28, while an ac-3 entry of that length is accepted in the property
// cases.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedMp4Test,
    ::testing::Values(DamagedCase{"noMoov", box("ftyp", "M4A ") + box("mdat", "x"), "M4A file has no moov atom"},
        DamagedCase{"emptyFile", "", "M4A file has no moov atom"},
        DamagedCase{"sixtyFourBitSizeBelowHeader", box("ftyp", "M4A ") + bigEndian(1, 4) + "moov" + bigEndian(12, 8),
            "Invalid MP4 box structure"},
        DamagedCase{"sizeBelowHeader", bigEndian(7, 4) + "moov" + std::string(8, '\0'), "Invalid MP4 box structure"},
        DamagedCase{"sizePastTheParent", box("ftyp", "M4A ") + bigEndian(4000, 4) + "moov" + std::string(16, '\0'),
            "Invalid MP4 box structure"},
        DamagedCase{"childPastItsParent", box("moov", bigEndian(400, 4) + "trak" + std::string(8, '\0')),
            "Invalid MP4 box structure"},
        // A box that does not fit fails the file wherever it lies, after the boxes read too.
        DamagedCase{"junkAfterTheMovie", m4aFile(kAacTrack, kTitle) + bigEndian(4000, 4) + "junk" + std::string(8, 'j'),
            "Invalid MP4 box structure"},
        DamagedCase{"boxBelowItsHeaderAfterTheItemList",
            box("ftyp", "M4A ") + box("moov", kAacTrack + kTitledUdta + bigEndian(4, 4) + "free"),
            "Invalid MP4 box structure"},
        DamagedCase{"boxPastTheItemListsParent",
            box("ftyp", "M4A ")
                + box("moov",
                    kAacTrack
                        + box("udta", fullBox("meta", box("ilst", item("\xA9nam", "T")) + bigEndian(99, 4) + "free"))),
            "Invalid MP4 box structure"},
        DamagedCase{"secondSampleEntryBelowItsHeader",
            m4aFile(track("soun", sampleEntry("mp4a", 2, 16, 44100) + bigEndian(4, 4) + "mp4a"), kTitle),
            "Invalid MP4 box structure"},
        DamagedCase{"junkAfterTheTitlesData",
            m4aFile(kAacTrack, box("\xA9nam", dataBox("T") + bigEndian(1000, 4) + "data")),
            "Invalid MP4 box structure"},
        DamagedCase{
            "truncatedSixtyFourBitSize", bigEndian(1, 4) + "mdat" + bigEndian(1, 4), "Unexpected end of audio file"},
        DamagedCase{"aacEntryTooShortForItsChildren", m4aFile(track("soun", box("mp4a", std::string(20, '\x01'))), ""),
            "Invalid MP4 container range"},
        DamagedCase{"stsdShorterThanItsHeader",
            m4aFile(box("trak",
                        box("mdia",
                            fullBox("hdlr", bigEndian(0, 4) + "soun" + std::string(12, '\0'))
                                + box("minf", box("stbl", box("stsd", "abc"))))),
                ""),
            "Invalid MP4 container range"}),
    RowName());

} // namespace
} // namespace vellora
