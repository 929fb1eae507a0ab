/*
 * Probes a media file through the FFmpeg functions that LibAV loads at run time and returns its
 * tags, first audio stream and duration. One InterruptState serves both as the library's callback
 * data during blocking reads and as the test for whether a failure counts as interrupted. The
 * probe is filled only after opening and stream analysis have succeeded, and failures on the way
 * leave as MediaReadError.
 */
#include "MediaFallbackReader.h"

#include "LibAV.h"

namespace vellora {

namespace {

struct InterruptState {
    std::chrono::steady_clock::time_point deadline;
    std::stop_token stop;
};

// FFmpeg calls this during blocking operations, and a nonzero result makes it abandon them.
// Reaching the deadline exactly already counts as passed.
int shouldInterrupt(void* opaque)
{
    const auto* state = static_cast<const InterruptState*>(opaque);
    return state->stop.stop_requested() || std::chrono::steady_clock::now() >= state->deadline ? 1 : 0;
}

/// Owns the format context on every path.
struct FormatContext {
    explicit FormatContext(const LibAV& library)
        : lib(library)
        , context(library.allocContext())
    {
    }
    // avformat_close_input accepts a pointer to null, so this also holds after a failed allocation
    // or a failed open.
    ~FormatContext() { lib.closeInput(&context); }
    FormatContext(const FormatContext&) = delete;
    FormatContext& operator=(const FormatContext&) = delete;

    const LibAV& lib;
    AVFormatContext* context;
};

std::string errorText(const LibAV& lib, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    lib.strerror(code, text, sizeof text);
    return text;
}

void appendItems(
    const LibAV& lib, const AVDictionary* dictionary, std::vector<std::pair<std::string, std::string>>& items)
{
    const AVDictionaryEntry* entry = nullptr;
    // Handing the previous entry back makes av_dict_get continue after it; null ends the walk.
    // Items are appended, so a key present in both container and stream appears twice, the
    // container's first.
    while ((entry = lib.dictGet(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        items.emplace_back(entry->key, entry->value);
}

std::optional<std::string> knownCodec(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_ALAC:
        return "ALAC";
    case AV_CODEC_ID_FLAC:
        return "FLAC";
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AAC_LATM:
        return "AAC";
    default:
        return std::nullopt;
    }
}

MediaProbe::AudioStream audioStreamOf(const AVFormatContext& format, const AVStream& stream)
{
    const AVCodecParameters& codec = *stream.codecpar;
    MediaProbe::AudioStream audio{
        .knownCodec = knownCodec(codec.codec_id),
        .sampleRate = static_cast<double>(codec.sample_rate),
        .channels = codec.ch_layout.nb_channels,
    };
    // The stream's own rate when the container gives one, else the whole file's average.
    if (codec.bit_rate > 0)
        audio.bitrate = static_cast<double>(codec.bit_rate);
    else if (format.bit_rate > 0)
        audio.bitrate = static_cast<double>(format.bit_rate);
    // Zero means the codec parameters give no depth, and the field then stays empty.
    if (codec.bits_per_raw_sample > 0)
        audio.bitDepth = codec.bits_per_raw_sample;
    return audio;
}

} // namespace

MediaProbe readWithMediaLibrary(
    const std::filesystem::path& path, std::chrono::steady_clock::time_point deadline, std::stop_token stop)
{
    const LibAV* lib = LibAV::load();
    if (!lib)
        throw MediaReadError("FFmpeg's libavformat is not installed", false);
    // Declared before the format context so that it is destroyed after it: the context keeps a
    // pointer to this state and may still call back while closing.
    InterruptState interrupt{deadline, std::move(stop)};
    FormatContext format(*lib);
    if (!format.context)
        throw MediaReadError("The media library could not allocate a reader", false);
    format.context->interrupt_callback = AVIOInterruptCB{shouldInterrupt, &interrupt};

    // Asks the interrupt state again instead of interpreting the code, so any error raised once
    // the deadline has passed is reported as interrupted.
    const auto fail = [&](int code) { throw MediaReadError(errorText(*lib, code), shouldInterrupt(&interrupt) != 0); };
    if (const int result = lib->openInput(&format.context, path.c_str(), nullptr, nullptr); result < 0) {
        format.context = nullptr; // freed by the failed open
        fail(result);
    }
    if (const int result = lib->findStreamInfo(format.context, nullptr); result < 0)
        fail(result);
    // Catches a stop or deadline that the preceding calls did not turn into an error, so a probe
    // cut short is not returned as complete.
    if (shouldInterrupt(&interrupt))
        fail(AVERROR_EXIT);

    MediaProbe probe;
    appendItems(*lib, format.context->metadata, probe.metadataItems);
    // Only the first audio stream's tags: a picture stream's "title" is the picture's description.
    for (unsigned i = 0; i < format.context->nb_streams && !probe.audio; ++i) {
        const AVStream& stream = *format.context->streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        appendItems(*lib, stream.metadata, probe.metadataItems);
        probe.audio = audioStreamOf(*format.context, stream);
    }
    // A file the library only guessed from its name has a stream it could not make sense of.
    if (probe.audio && (probe.audio->sampleRate <= 0 || probe.audio->channels <= 0))
        fail(AVERROR_INVALIDDATA);
    // The duration counts in units of 1/AV_TIME_BASE second: 151500000 becomes 151.5. An unknown
    // or negative one leaves the field empty.
    if (format.context->duration != AV_NOPTS_VALUE && format.context->duration >= 0)
        probe.duration = static_cast<double>(format.context->duration) / AV_TIME_BASE;
    return probe;
}

} // namespace vellora
