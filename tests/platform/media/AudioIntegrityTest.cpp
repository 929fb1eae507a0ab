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
    makeAudio(
        path, {"-ac", "2", "-ar", "44100", "-c:a", "flac"}, {"TITLE=Hunter"}, "anoisesrc=duration=5:color=pink:seed=7");
    return path;
}

/// The checksum is the last 16 bytes of STREAMINFO, the first block after "fLaC".
void removeStoredChecksum(const fs::path& path)
{
    std::string bytes = readFile(path);
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    bytes.replace(4 + 4 + 18, 16, std::string(16, '\0'));
    writeFile(path, bytes);
}

struct IntegrityCase {
    const char* name;
    /// The file's name, whose extension says what it is, and ffmpeg's codec arguments.
    const char* fileName;
    std::vector<std::string> codec;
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
    codec.insert(codec.begin(), {"-ac", "2", "-ar", "44100"});
    makeAudio(file, codec, {"TITLE=Hunter"}, "anoisesrc=duration=5:color=pink:seed=7");
    GetParam().damage(file);
    EXPECT_EQ(AudioIntegrity::of(file), GetParam().expected) << AudioIntegrity::of(file).reason;
}

const auto inTheAudio = [](const fs::path& file) { rotTheAudio(file); };
const auto cutShort = [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) * 2 / 5); };
const std::vector<std::string> flacCodec{"-c:a", "flac"};
const std::vector<std::string> alacCodec{"-c:a", "alac", "-movflags", "+faststart"};
const std::vector<std::string> aacCodec{"-c:a", "aac", "-movflags", "+faststart"};
const std::vector<std::string> mp3Codec{"-c:a", "libmp3lame"};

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
                removeStoredChecksum(file);
                writeFile(file, readFile(file) + "TAG" + std::string(125, 'x'));
            },
            {Verdict::whole, ""}},
        IntegrityCase{"noChecksumChanged", "Hunter.flac", flacCodec,
            [](const fs::path& file) {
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
        IntegrityCase{"notAudio", "Hunter.m4a", aacCodec,
            [](const fs::path& file) { writeFile(file, "not a container at all"); },
            {Verdict::damaged, "not decodable"}}),
    RowName());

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
    stop.request_stop();
    EXPECT_EQ(AudioIntegrity::of(flac, stop.get_token()).verdict, Verdict::cannotTell);
    EXPECT_EQ(AudioIntegrity::of(aac, stop.get_token()).verdict, Verdict::cannotTell);
}

} // namespace
} // namespace vellora
