// The reference scanner: Debian's TagLib reading the same tags and audio properties of every
// FLAC and m4a file below a folder, one after another.
#include <cstdio>
#include <filesystem>
#include <string>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: taglib_scanner <folder>\n");
        return 2;
    }
    std::size_t files = 0;
    std::size_t identified = 0;
    long long checksum = 0; // uses every value read, so none of the reading is left out
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        const auto extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".flac" && extension != ".m4a"))
            continue;
        const TagLib::FileRef file(entry.path().c_str(), true, TagLib::AudioProperties::Average);
        if (file.isNull() || !file.tag())
            continue;
        ++files;
        const TagLib::PropertyMap properties = file.file()->properties();
        if (properties.contains("MUSICBRAINZ_ALBUMID"))
            ++identified;
        checksum += static_cast<long long>(file.tag()->title().to8Bit(true).size()
            + file.tag()->artist().to8Bit(true).size() + file.tag()->album().to8Bit(true).size() + file.tag()->year());
        if (const auto* audio = file.audioProperties())
            checksum += audio->lengthInMilliseconds() + audio->sampleRate() + audio->channels() + audio->bitrate();
    }
    std::printf("%zu files, %zu with a release identifier (checksum %lld)\n", files, identified, checksum);
    return 0;
}
