// Any bytes named .flac: the reader returns tags or throws its own error, never anything else.
#include "FuzzInput.h"
#include "library/FastAudioMetadataReader.h"
#include "library/MusicLibraryIndexError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vellora::fuzzing::writeInput(data, size, ".flac");
    try {
        vellora::FastAudioMetadataReader::read(path, static_cast<std::int64_t>(size));
    } catch (const vellora::MusicLibraryIndexError&) {
    }
    return 0;
}
