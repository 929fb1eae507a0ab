/*
 * Checks the verdict and reason that AudioIntegrity gives for real encoded files, whole or damaged
 * on purpose. Each table row encodes five seconds of noise, applies its damage function to the
 * file and compares the result with what is expected. The helpers at the top edit FLAC, Ogg Opus
 * and MP3 headers byte by byte, to make files an encoder would not readily produce. A last test
 * covers what cannot be judged: other files, missing ones and a check that was stopped.
 */
#include "platform/media/AudioIntegrity.h"

#include "RealAudio.h"
#include "RowName.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Verdict = AudioIntegrity::Verdict;

/// Five seconds of noise, so that the frames are the bulk of the file.
fs::path makeFlac(const fs::path& path)
{
    // The fixed seed gives the same noise on each run.
    makeAudio(
        path, {"-ac", "2", "-ar", "44100", "-c:a", "flac"}, {"TITLE=Hunter"}, "anoisesrc=duration=5:color=pink:seed=7");
    return path;
}

/// The checksum is the last 16 bytes of STREAMINFO, the first block after "fLaC".
void removeStoredChecksum(const fs::path& path)
{
    std::string bytes = readFile(path);
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // goes on.
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    // Skips 4 bytes of "fLaC", 4 of block header and the 18 that precede the checksum in the
    // 34-byte STREAMINFO, so bytes 26 to 41 are cleared. The length stays the same and the frames
    // do not move.
    bytes.replace(4 + 4 + 18, 16, std::string(16, '\0'));
    writeFile(path, bytes);
}

/// Gives an Ogg Opus file a pre-skip of `samples`, and its first page the checksum that goes with it.
void setOpusPreSkip(const fs::path& file, std::uint16_t samples)
{
    std::string bytes = readFile(file);
    const auto head = bytes.find("OpusHead");
    ASSERT_NE(head, std::string::npos);
    // The pre-skip follows the 8 bytes of "OpusHead", the version and the channel count, low byte
    // first.
    bytes[head + 10] = static_cast<char>(samples & 0xFF);
    bytes[head + 11] = static_cast<char>(samples >> 8);
    // Goes through an unsigned type because char may be signed, and a byte from 0x80 up would turn
    // negative.
    const auto byteAt = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); };
    // An Ogg page has a 27-byte header whose last byte counts the segments, then one length byte
    // for each segment, then the data. A single 19-byte segment gives 27 + 1 + 19 = 47.
    std::size_t pageLength = 27 + byteAt(26);
    for (std::size_t segment = 0; segment < byteAt(26); ++segment)
        pageLength += byteAt(27 + segment);
    // The checksum covers the whole page with its own field taken as zero, so the old value must
    // be cleared first.
    bytes.replace(22, 4, 4, '\0');
    std::uint32_t crc = 0;
    for (std::size_t index = 0; index < pageLength; ++index) {
        // Ogg's CRC-32 works from the highest bit down, starts at zero and has no final inversion,
        // so zlib's crc32 would give another value.
        crc ^= std::uint32_t{byteAt(index)} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ 0x04C11DB7U : crc << 1;
    }
    // Stored low byte first.
    for (std::size_t index = 0; index < 4; ++index)
        bytes[22 + index] = static_cast<char>((crc >> (8 * index)) & 0xFF);
    writeFile(file, bytes);
}

/// Replaces the file with an MP3 of two frames, every sample of which its LAME tag's delay and
/// padding leave out: a decoder plays nothing.
void makeMp3OfPaddingAlone(const fs::path& file)
{
    // At 44,100 Hz this duration is about 0.88 of a sample, so nearly all that is encoded is
    // padding.
    makeAudio(file, {"-ac", "2", "-ar", "44100", "-c:a", "libmp3lame"}, {}, "sine=frequency=440:duration=0.00002");
    std::string bytes = readFile(file);
    const auto info = bytes.find("Info");
    ASSERT_NE(info, std::string::npos);
    // The "Info" header takes 120 bytes: the name, flags, frame count, byte count, 100-byte seek
    // table and quality. In the LAME part after it, delay and padding start at byte 21.
    const std::size_t delayAndPadding = info + 120 + 21;
    const auto byteAt
        = [&](std::size_t index) { return static_cast<unsigned>(static_cast<std::uint8_t>(bytes[index])); };
    // Two 12-bit numbers share three bytes: the delay has the first byte and the upper half of the
    // second, the padding the rest.
    const unsigned delay = byteAt(delayAndPadding) << 4 | byteAt(delayAndPadding + 1) >> 4;
    // Delay and padding together must cover both frames of 1152 samples. A delay of 576 leaves
    // 2304 - 576 = 1728, or 0x6C0: the second byte becomes 0x06 and the third 0xC0. The delay
    // itself is kept.
    const unsigned padding = 2 * 1152 - delay;
    bytes[delayAndPadding + 1] = static_cast<char>((delay & 0xF) << 4 | padding >> 8);
    bytes[delayAndPadding + 2] = static_cast<char>(padding & 0xFF);
    writeFile(file, bytes);
}

// One file to encode, what is done to it, and the verdict with its reason.
struct IntegrityCase {
    const char* name;
    /// The file's name, whose extension says what it is, and ffmpeg's codec arguments.
    const char* fileName;
    std::vector<std::string> codec;
    // Runs on the finished file; rows for whole files pass a function that does nothing.
    std::function<void(const fs::path&)> damage;
    AudioIntegrity expected;

    friend void PrintTo(const IntegrityCase& row, std::ostream* out) { *out << row.name; }
};

class AudioIntegrityTest : public ::testing::TestWithParam<IntegrityCase> { };

// FLAC stores a checksum of its audio. The other formats do not: what the decoder cannot
// decode, and a stream cut short of the length it states, are what can be seen.
TEST_P(AudioIntegrityTest, JudgesTheDecodedAudio)
{
    TemporaryFolder folder;
    const fs::path file = folder.path() / GetParam().fileName;
    std::vector<std::string> codec = GetParam().codec;
    // The common options go in front because ffmpeg takes the last of a repeated option: the "-ar
    // 48000" of Opus then overrides 44100.
    codec.insert(codec.begin(), {"-ac", "2", "-ar", "44100"});
    makeAudio(file, codec, {"TITLE=Hunter"}, "anoisesrc=duration=5:color=pink:seed=7");
    GetParam().damage(file);
    EXPECT_EQ(AudioIntegrity::of(file), GetParam().expected) << AudioIntegrity::of(file).reason;
}

const auto inTheAudio = [](const fs::path& file) { rotTheAudio(file); };
// Keeps the first two fifths, roughly two of the five seconds; the rows expect the end to be
// reported at 0:01.
const auto cutShort = [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) * 2 / 5); };
const std::vector<std::string> flacCodec{"-c:a", "flac"};
// With faststart the index stands before the audio and survives the cut. At the end of the file it
// would be lost, and the file would be undecodable instead of short.
const std::vector<std::string> alacCodec{"-c:a", "alac", "-movflags", "+faststart"};
const std::vector<std::string> aacCodec{"-c:a", "aac", "-movflags", "+faststart"};
const std::vector<std::string> mp3Codec{"-c:a", "libmp3lame"};
// libopus does not accept 44,100 Hz, hence a rate of its own.
const std::vector<std::string> opusCodec{"-c:a", "libopus", "-ar", "48000"};

// The same changed audio is reported in two ways: with a stored checksum as a mismatch, without
// one as stream damage at a time. Files that are empty or hold something else under an audio
// extension count as damaged, not as impossible to tell.
INSTANTIATE_TEST_SUITE_P(Cases, AudioIntegrityTest,
    ::testing::Values(IntegrityCase{"whole", "Hunter.flac", flacCodec, [](const fs::path&) {}, {Verdict::whole, ""}},
        IntegrityCase{"oneByteChanged", "Hunter.flac", flacCodec, inTheAudio,
            {Verdict::damaged, "audio checksum does not match"}},
        IntegrityCase{"truncated", "Hunter.flac", flacCodec, cutShort, {Verdict::damaged, "stream ends early at 0:01"}},
        IntegrityCase{"tagAppended", "Hunter.flac", flacCodec,
            [](const fs::path& file) { writeFile(file, readFile(file) + "TAG" + std::string(125, 'x')); },
            {Verdict::whole, ""}},
        IntegrityCase{"noChecksumWhole", "Hunter.flac", flacCodec, removeStoredChecksum, {Verdict::whole, ""}},
        IntegrityCase{"noChecksumTagAppended", "Hunter.flac", flacCodec,
            [](const fs::path& file) {
                // The 3 + 125 bytes appended next are the size of an ID3v1 tag. With no checksum
                // to confirm the audio, bytes after the last frame must still not be taken for
                // damage.
                removeStoredChecksum(file);
                writeFile(file, readFile(file) + "TAG" + std::string(125, 'x'));
            },
            {Verdict::whole, ""}},
        IntegrityCase{"noChecksumChanged", "Hunter.flac", flacCodec,
            [](const fs::path& file) {
                // Without the checksum, only the decoder can notice the change.
                removeStoredChecksum(file);
                inTheAudio(file);
            },
            {Verdict::damaged, "stream damaged at 0:02"}},
        IntegrityCase{"notFlac", "Hunter.flac", flacCodec,
            [](const fs::path& file) { writeFile(file, "ID3 not a FLAC at all"); },
            {Verdict::damaged, "not decodable"}},
        IntegrityCase{"empty", "Hunter.flac", flacCodec, [](const fs::path& file) { writeFile(file, ""); },
            {Verdict::damaged, "not decodable"}},
        IntegrityCase{"alacWhole", "Hunter.m4a", alacCodec, [](const fs::path&) {}, {Verdict::whole, ""}},
        IntegrityCase{
            "alacCutShort", "Hunter.m4a", alacCodec, cutShort, {Verdict::damaged, "stream ends early at 0:01"}},
        IntegrityCase{"aacWhole", "Hunter.m4a", aacCodec, [](const fs::path&) {}, {Verdict::whole, ""}},
        IntegrityCase{"aacCutShort", "Hunter.m4a", aacCodec, cutShort, {Verdict::damaged, "stream ends early at 0:01"}},
        IntegrityCase{"mp3Whole", "Hunter.mp3", mp3Codec, [](const fs::path&) {}, {Verdict::whole, ""}},
        IntegrityCase{"mp3CutShort", "Hunter.mp3", mp3Codec, cutShort, {Verdict::damaged, "stream ends early at 0:01"}},
        // Its stated length counts the pre-skip, which is not played.
        IntegrityCase{"opusWithTheLargestPreSkip", "Hunter.opus", opusCodec,
            [](const fs::path& file) { setOpusPreSkip(file, 65535); }, {Verdict::whole, ""}},
        // Nothing decoded is no damage.
        IntegrityCase{"mp3OfPaddingAlone", "Hunter.mp3", mp3Codec, makeMp3OfPaddingAlone, {Verdict::cannotTell, ""}},
        IntegrityCase{"notAudio", "Hunter.m4a", aacCodec,
            [](const fs::path& file) { writeFile(file, "not a container at all"); },
            {Verdict::damaged, "not decodable"}}),
    RowName());

// A missing file gives cannotTell, unlike an empty one, which the table expects to be damaged.
TEST(AudioIntegrityTest, CannotTellWhatIsNoAudioOrWasStoppedFrom)
{
    TemporaryFolder folder;
    writeFile(folder.path() / "cover.jpg", "a picture");
    EXPECT_EQ(AudioIntegrity::of(folder.path() / "cover.jpg").verdict, Verdict::cannotTell);
    EXPECT_EQ(AudioIntegrity::of(folder.path() / "Missing.flac").verdict, Verdict::cannotTell);
    EXPECT_EQ(AudioIntegrity::of(folder.path() / "Missing.m4a").verdict, Verdict::cannotTell);

    const fs::path flac = makeFlac(folder.path() / "Hunter.flac");
    const fs::path aac = folder.path() / "Hunter.m4a";
    makeAudio(aac, {"-c:a", "aac"}, {}, "anoisesrc=duration=5:color=pink:seed=7");
    std::stop_source stop;
    // Requested before either call. Both files are whole, so a verdict other than cannotTell would
    // mean that the stop was ignored.
    stop.request_stop();
    EXPECT_EQ(AudioIntegrity::of(flac, stop.get_token()).verdict, Verdict::cannotTell);
    EXPECT_EQ(AudioIntegrity::of(aac, stop.get_token()).verdict, Verdict::cannotTell);
}

} // namespace
} // namespace vellora
