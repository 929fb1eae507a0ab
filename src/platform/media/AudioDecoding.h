#pragma once

#include "AudioIntegrity.h"

#include <filesystem>
#include <stop_token>

namespace vellora {

/// Judges audio that FFmpeg decodes (ALAC, AAC, MP3, …) by decoding all of it: damaged where
/// the decoder meets data it cannot decode or the stream ends before its stated length. None of
/// these formats stores a checksum of its audio, so damage that still decodes goes unseen.
/// Cannot tell when FFmpeg is missing or has no decoder for it, or `stop` is requested.
AudioIntegrity decodeWithLibAV(const std::filesystem::path& path, std::stop_token stop);

} // namespace vellora
