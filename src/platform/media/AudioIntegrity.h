#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

namespace vellora {

/// Whether an audio file still holds what was encoded, judged by decoding all of it: a FLAC
/// with libFLAC, against the checksum of its decoded audio that the encoder stored in it.
struct AudioIntegrity {
    enum class Verdict { whole, damaged, cannotTell };

    Verdict verdict = Verdict::cannotTell;
    /// Why it is damaged: "audio checksum does not match", "stream ends early at 2:31",
    /// "stream damaged at 0:42" (a FLAC without a stored checksum) or "not decodable".
    std::string reason;

    friend bool operator==(const AudioIntegrity&, const AudioIntegrity&) = default;

    /// Decodes the file at `path`, reading it as a stream. Cannot tell for a format it does not
    /// decode, or when `stop` is requested before the end.
    static AudioIntegrity of(const std::filesystem::path& path, std::stop_token stop = {});
};

} // namespace vellora
