#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace vellora {

/// What the media library (FFmpeg's libavformat) says of a file: its metadata items as key and
/// value (the container's first, then each stream's), and its first audio stream.
struct MediaProbe {
    struct AudioStream {
        /// "ALAC", "FLAC" or "AAC" for those codecs; none for any other.
        std::optional<std::string> knownCodec;
        double sampleRate = 0;
        std::int64_t channels = 0;
        std::optional<double> bitrate;
        /// The source's bits per sample; none when the codec has no such thing (AAC).
        std::optional<std::int64_t> bitDepth;
    };

    /// The container's items, then the first audio stream's.
    std::vector<std::pair<std::string, std::string>> metadataItems;
    std::optional<AudioStream> audio;
    std::optional<double> duration;
};

/// The media library could not read the file; `interrupted` when the deadline passed or a
/// stop was requested while it read.
class MediaReadError : public std::runtime_error {
public:
    MediaReadError(const std::string& message, bool interrupted)
        : std::runtime_error(message)
        , m_interrupted(interrupted)
    {
    }
    bool interrupted() const { return m_interrupted; }

private:
    bool m_interrupted;
};

/// Reads a file with libavformat, giving up as soon as `deadline` passes or `stop` is
/// requested: the library checks both between its reads. Throws MediaReadError.
MediaProbe readWithMediaLibrary(
    const std::filesystem::path& path, std::chrono::steady_clock::time_point deadline, std::stop_token stop);

} // namespace vellora
