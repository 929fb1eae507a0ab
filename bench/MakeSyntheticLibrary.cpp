// Writes a synthetic library of N tracks for the index benchmarks: Artist/Album folders of ten
// tracks, a third each FLAC (with a 150 KB picture and padding), ALAC and AAC m4a (with 150 KB
// cover art and freeform MusicBrainz items). Tags and properties are real; the audio itself is
// a sparse hole of realistic size, since no reader under test decodes it. A given share of the
// folders is, half and half, untagged (no MusicBrainz identifiers) or mixed (the second half of
// its tracks from another release), as real libraries hold demos, downloads and rips in progress.
#include "AudioBuilders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vellora::testing;
namespace fs = std::filesystem;

const std::string kPicture(150 * 1024, '\x5A');

std::string id(const char* kind, std::size_t number)
{
    char text[64];
    std::snprintf(text, sizeof text, "%08zx-0000-4000-8000-%012zx", number, number * 7919 + (kind[0] == 'r' ? 1 : 2));
    return text;
}

/// The release a track names: its album's, another one, or none.
using Release = std::optional<std::size_t>;

std::string flac(std::size_t trackNumber, const std::string& title, const std::string& album, const std::string& artist,
    std::size_t albumNumber, Release release)
{
    std::vector<std::string> comments{"TITLE=" + title, "ALBUM=" + album, "ARTIST=" + artist, "ALBUMARTIST=" + artist,
        "DATE=2001-05-01", "TRACKNUMBER=" + std::to_string(trackNumber), "RELEASECOUNTRY=GB", "LABEL=Label",
        "MEDIA=CD"};
    if (release)
        comments.insert(comments.end(),
            {"MUSICBRAINZ_ALBUMID=" + id("release", *release),
                "MUSICBRAINZ_TRACKID=" + id("track", albumNumber * 100 + trackNumber),
                "MUSICBRAINZ_RELEASETRACKID=" + id("rt", albumNumber * 100 + trackNumber)});
    return flacFile({streamInfo(44100, 2, 16, 44100 * 240), vorbisComments(comments), {6, kPicture}, padding(8192)});
}

std::string mp4(bool lossless, std::size_t trackNumber, const std::string& title, const std::string& album,
    const std::string& artist, std::size_t albumNumber, Release release)
{
    const std::string entry = lossless ? sampleEntry("alac", 2, 16, 44100, alacCookie(0, 16, 2, 900'000, 44100))
                                       : sampleEntry("mp4a", 2, 16, 44100, bitrateBox(256'000));
    const std::string mdhd
        = fullBox("mdhd", bigEndian(0, 8) + bigEndian(44100, 4) + bigEndian(44100 * 240, 4) + bigEndian(0, 4));
    const std::string hdlr = fullBox("hdlr", bigEndian(0, 4) + "soun" + std::string(12, '\0') + "Sound");
    const std::string stsd = fullBox("stsd", bigEndian(1, 4) + entry);
    const std::string trak = box("trak", box("mdia", mdhd + hdlr + box("minf", box("stbl", stsd))));
    std::string items = item("\xA9nam", title)
        + item("\xA9"
               "alb",
            album)
        + item("\xA9"
               "ART",
            artist)
        + item("aART", artist)
        + item("\xA9"
               "day",
            "2001")
        + box("covr", dataBox(kPicture, 13));
    if (release)
        items += freeform("MusicBrainz Album Id", id("release", *release))
            + freeform("MusicBrainz Track Id", id("track", albumNumber * 100 + trackNumber))
            + freeform("MusicBrainz Release Track Id", id("rt", albumNumber * 100 + trackNumber));
    return box("ftyp", "M4A " + bigEndian(0, 4) + "M4A isom") + moov(trak, items);
}

void write(const fs::path& path, const std::string& metadata, std::uint64_t audioBytes)
{
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << metadata;
    }
    // The audio: a hole, read by nobody, counted in the file's size.
    if (::truncate(path.c_str(), static_cast<off_t>(metadata.size() + audioBytes)) != 0)
        std::perror(path.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr,
            "Usage: make_synthetic_library <folder> <tracks> [<percent untagged or mixed> [<audio bytes per "
            "track>]]\n");
        return 2;
    }
    const fs::path root = argv[1];
    const std::size_t tracks = std::stoul(argv[2]);
    const std::size_t share = argc >= 4 ? std::stoul(argv[3]) : 0;
    // Real files to copy instead of holes, for the synchronization benchmarks.
    const std::optional<std::uint64_t> audioBytes
        = argc == 5 ? std::optional<std::uint64_t>(std::stoull(argv[4])) : std::nullopt;
    for (std::size_t i = 0; i < tracks; ++i) {
        const std::size_t albumNumber = i / 10;
        const std::size_t trackNumber = i % 10 + 1;
        // Spread over the library: 37 and 100 share no factor, so every hundred albums hold the share.
        const std::size_t place = albumNumber * 37 % 100;
        Release release = albumNumber;
        if (place < share / 2)
            release.reset();
        else if (place < share && trackNumber > 5)
            release = albumNumber + 1'000'000;
        const std::string artist = "Artist " + std::to_string(albumNumber / 5);
        const std::string album = "Album " + std::to_string(albumNumber);
        const fs::path folder = root / artist / album;
        fs::create_directories(folder);
        const std::string title = "Track " + std::to_string(trackNumber);
        const std::string stem = (trackNumber < 10 ? "0" : "") + std::to_string(trackNumber) + " " + title;
        switch (albumNumber % 3) {
        case 0:
            write(folder / (stem + ".flac"), flac(trackNumber, title, album, artist, albumNumber, release),
                audioBytes.value_or(25'000'000));
            break;
        case 1:
            write(folder / (stem + ".m4a"), mp4(true, trackNumber, title, album, artist, albumNumber, release),
                audioBytes.value_or(20'000'000));
            break;
        default:
            write(folder / (stem + ".m4a"), mp4(false, trackNumber, title, album, artist, albumNumber, release),
                audioBytes.value_or(8'000'000));
            break;
        }
    }
    return 0;
}
