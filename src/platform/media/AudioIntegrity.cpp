/*
 * Chooses a way to judge a file by its extension: FLAC is decoded here with libFLAC, the other
 * known audio goes to FFmpeg, and anything else gets no verdict. For FLAC, the callbacks fill one
 * FlacDecoding record while the decoder runs, and judgeFlac reads it once the decoder has
 * finished. A stored checksum decides over errors met on the way, because it covers the decoded
 * audio itself.
 */
#include "AudioIntegrity.h"

#include "AudioDecoding.h"
#include "platform/text/UnicodeText.h"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vellora {

namespace {

/// The audio other than FLAC that the library holds, by the extensions of its files.
constexpr std::array<std::string_view, 7> kOtherAudio{".m4a", ".mp4", ".alac", ".aac", ".mp3", ".ogg", ".opus"};

std::string playingTime(std::uint64_t samples, unsigned sampleRate)
{
    // Whole seconds, rounded down: 100000 samples at 44100 Hz are 2 s. A rate of zero gives 0:00
    // instead of a division by zero.
    return AudioIntegrity::playingTime(sampleRate > 0 ? samples / sampleRate : 0);
}

/// What the decoder's callbacks learn as it goes.
struct FlacDecoding {
    std::stop_token stop;
    // Zero when the stream does not state its length.
    std::uint64_t totalSamples = 0;
    unsigned sampleRate = 0;
    bool hasChecksum = false;
    std::uint64_t decodedSamples = 0;
    /// Where the first damaged frame was, in samples.
    std::optional<std::uint64_t> firstDamage;
    bool stopped = false;
};

FLAC__StreamDecoderWriteStatus frameDecoded(
    const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* client)
{
    auto& decoding = *static_cast<FlacDecoding*>(client);
    // blocksize counts samples per channel, as total_samples does, so the two can be compared.
    decoding.decodedSamples += frame->header.blocksize;
    if (decoding.stop.stop_requested()) {
        // Tells an abort on request from a failed decode, which would otherwise look alike to
        // judgeFlac.
        decoding.stopped = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadataRead(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    auto& decoding = *static_cast<FlacDecoding*>(client);
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    decoding.totalSamples = info.total_samples;
    decoding.sampleRate = info.sample_rate;
    // An MD5 of all zeros is how FLAC says that none was stored.
    decoding.hasChecksum = std::ranges::any_of(info.md5sum, [](FLAC__byte byte) { return byte != 0; });
}

// Bytes after the last frame (an ID3v1 tag some taggers append) are no damage to the audio.
void decodingFailed(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
{
    auto& decoding = *static_cast<FlacDecoding*>(client);
    // With 441000 samples stated and all of them decoded, a later error is ignored; with no stated
    // total, the end is unknown and an error counts wherever it comes.
    const bool beforeTheEnd = decoding.totalSamples == 0 || decoding.decodedSamples < decoding.totalSamples;
    if (!decoding.firstDamage && beforeTheEnd)
        decoding.firstDamage = decoding.decodedSamples;
}

AudioIntegrity damaged(std::string reason)
{
    return {AudioIntegrity::Verdict::damaged, std::move(reason)};
}

AudioIntegrity judgeFlac(const std::filesystem::path& path, std::stop_token stop)
{
    const std::unique_ptr<FLAC__StreamDecoder, decltype(&FLAC__stream_decoder_delete)> decoder(
        FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);
    if (!decoder)
        return {};
    // Must be set before the decoder is initialised.
    FLAC__stream_decoder_set_md5_checking(decoder.get(), true);
    // The decoder holds this record's address and passes it to the callbacks, so it has to stay in
    // place until decoding is finished.
    FlacDecoding decoding{.stop = std::move(stop)};
    if (FLAC__stream_decoder_init_file(
            decoder.get(), path.c_str(), &frameDecoded, &metadataRead, &decodingFailed, &decoding)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return {};
    const bool decodedToEnd = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    // Read before finish, which resets the decoder's state.
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder.get());
    // Only a stream decoded to its end is checked against its checksum.
    const bool checksumMatches = FLAC__stream_decoder_finish(decoder.get());
    // Comes first, since a stopped decode is also short and unchecked and would be called damaged
    // below.
    if (decoding.stopped)
        return {};
    // A sample rate of zero means that no usable STREAMINFO was read.
    if (decoding.sampleRate == 0 || (!decodedToEnd && state != FLAC__STREAM_DECODER_END_OF_STREAM))
        return damaged("not decodable");
    // Tested before the checksum, as it can also say where the audio breaks off.
    if (decoding.totalSamples > 0 && decoding.decodedSamples < decoding.totalSamples)
        return damaged("stream ends early at " + playingTime(decoding.decodedSamples, decoding.sampleRate));
    if (decoding.hasChecksum)
        return checksumMatches ? AudioIntegrity{AudioIntegrity::Verdict::whole, ""}
                               : damaged("audio checksum does not match");
    // Errors decide only where there is no checksum to settle the matter.
    if (decoding.firstDamage)
        return damaged("stream damaged at " + playingTime(*decoding.firstDamage, decoding.sampleRate));
    return {AudioIntegrity::Verdict::whole, ""};
}

} // namespace

std::string AudioIntegrity::playingTime(std::uint64_t seconds)
{
    // 3725 s becomes "1:02:05" and 245 s "4:05": the leading unit is not padded, and the hours
    // appear only from 3600 s on.
    const auto twoDigits = [](std::uint64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    if (seconds >= 3600)
        return std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
    return std::to_string(seconds / 60) + ":" + twoDigits(seconds % 60);
}

AudioIntegrity AudioIntegrity::of(const std::filesystem::path& path, std::stop_token stop)
{
    // Lowercased, so that ".FLAC" is judged like ".flac".
    const std::string extension = UnicodeText::lowercased(path.extension().string());
    if (extension == ".flac")
        return judgeFlac(path, std::move(stop));
    // A cover or a booklet is no audio to judge; FFmpeg would read a picture as a stream.
    if (std::ranges::count(kOtherAudio, extension) > 0)
        return decodeWithLibAV(path, std::move(stop));
    return {};
}

} // namespace vellora
