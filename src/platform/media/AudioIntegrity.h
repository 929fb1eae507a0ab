#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>

namespace vellora {

/// Whether an audio file still holds what was encoded, judged by decoding all of it: a FLAC
/// with libFLAC, against the checksum of its decoded audio that the encoder stored in it; other
/// audio with FFmpeg, which finds data it cannot decode and streams cut short.
struct AudioIntegrity {
    enum class Verdict { whole, damaged, cannotTell };

    Verdict verdict = Verdict::cannotTell;
    /// Why it is damaged: "audio checksum does not match", "stream ends early at 2:31",
    /// "stream damaged at 0:42" (a FLAC without a stored checksum) or "not decodable".
    std::string reason;

    friend bool operator==(const AudioIntegrity&, const AudioIntegrity&) = default;

    /// Decodes the file at `path`, reading it as a stream. Cannot tell for a file that is not
    /// audio by its name, a format it does not decode, or when `stop` is requested before the end.
    static AudioIntegrity of(const std::filesystem::path& path, std::stop_token stop = {});

    /// "2:31", or "1:02:31" past an hour: where in the audio something was found.
    static std::string playingTime(std::uint64_t seconds);
};

} // namespace vellora
