/*
 * Judges a file by decoding its best audio stream from start to end and keeping count of the
 * samples. Packets go from the demuxer to StreamDecoding, which remembers where the first damage
 * was; after the last packet a flush brings out what the decoder still holds. The decoded length
 * is then compared with the one the container states. An empty result means that no verdict was
 * possible, as when the library, the file or a decoder is missing, or a stop was requested.
 */
#include "AudioDecoding.h"

#include "LibAV.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vellora {

namespace {

/// A stream this much shorter than it says it is was cut short; codecs' priming and padding
/// account for less.
constexpr double kShortfallSeconds = 0.5;

AudioIntegrity damaged(std::string reason)
{
    return {AudioIntegrity::Verdict::damaged, std::move(reason)};
}

/// The decoding of one audio stream, with what it has learnt so far.
class StreamDecoding {
public:
    // Keeps a reference to the library and a pointer to the codec, so both must outlive this
    // object; only the frame is its own.
    StreamDecoding(const LibAV& av, AVCodecContext* codec, int sampleRate)
        : m_av(av)
        , m_codec(codec)
        , m_frame(av.frameAlloc())
        , m_sampleRate(sampleRate)
    {
    }
    ~StreamDecoding() { m_av.frameFree(&m_frame); }
    // A copy would free the same frame twice.
    StreamDecoding(const StreamDecoding&) = delete;
    StreamDecoding& operator=(const StreamDecoding&) = delete;

    /// Decodes one packet, or flushes the decoder for none.
    void decode(const AVPacket* packet)
    {
        // A refused packet is noted, and the loop still collects frames the decoder has ready.
        if (m_av.sendPacket(m_codec, packet) < 0)
            noteDamage();
        int received = 0;
        while ((received = m_av.receiveFrame(m_codec, m_frame)) >= 0) {
            if (m_frame->decode_error_flags != 0)
                noteDamage();
            m_decodedSamples += m_frame->nb_samples;
        }
        // EAGAIN means the decoder wants another packet and EOF that it is drained; both are the
        // normal ends of the loop.
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF)
            noteDamage();
    }

    double decodedSeconds() const { return m_sampleRate > 0 ? double(m_decodedSamples) / m_sampleRate : 0; }
    std::int64_t decodedSamples() const { return m_decodedSamples; }
    const std::optional<double>& firstDamage() const { return m_firstDamage; }

private:
    void noteDamage()
    {
        // Only the first damage is kept, placed at the playing time decoded before it.
        if (!m_firstDamage)
            m_firstDamage = decodedSeconds();
    }

    const LibAV& m_av;
    AVCodecContext* m_codec;
    AVFrame* m_frame;
    int m_sampleRate;
    std::int64_t m_decodedSamples = 0;
    std::optional<double> m_firstDamage;
};

/// The length of audio the container states for the stream, in seconds; none when it states
/// none. It counts the codec's priming (Opus's pre-skip), which the decoder leaves out.
std::optional<double> statedSeconds(const AVFormatContext& format, const AVStream& stream)
{
    std::optional<double> stated;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        stated = double(stream.duration) * av_q2d(stream.time_base);
    else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        stated = double(format.duration) / AV_TIME_BASE;
    // With a stated 480312 samples at 48000 Hz and a padding of 312, 10.0065 s becomes 10 s, which
    // is what the decoder can deliver.
    if (stated && stream.codecpar->initial_padding > 0 && stream.codecpar->sample_rate > 0)
        *stated -= double(stream.codecpar->initial_padding) / stream.codecpar->sample_rate;
    return stated;
}

std::string at(double seconds)
{
    return AudioIntegrity::playingTime(static_cast<std::uint64_t>(seconds));
}

} // namespace

AudioIntegrity decodeWithLibAV(const std::filesystem::path& path, std::stop_token stop)
{
    const LibAV* av = LibAV::load();
    std::error_code error;
    if (!av || !std::filesystem::is_regular_file(path, error))
        return {};
    AVFormatContext* opened = nullptr;
    if (av->openInput(&opened, path.c_str(), nullptr, nullptr) != 0)
        return damaged("not decodable");
    // closeInput takes the address of the pointer, hence the small wrapper; the codec and packet
    // below are freed the same way.
    const auto closeInput = [av](AVFormatContext* format) { av->closeInput(&format); };
    const std::unique_ptr<AVFormatContext, decltype(closeInput)> format(opened, closeInput);
    const AVCodec* decoder = nullptr;
    const int index = av->findStreamInfo(format.get(), nullptr) < 0
        ? AVERROR_STREAM_NOT_FOUND
        : av->findBestStream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    // The audio is there but this FFmpeg cannot decode it, which says nothing about the file.
    if (index == AVERROR_DECODER_NOT_FOUND)
        return {};
    if (index < 0)
        return damaged("not decodable");
    const AVStream& stream = *format->streams[index];

    const auto freeCodec = [av](AVCodecContext* codec) { av->freeCodecContext(&codec); };
    const std::unique_ptr<AVCodecContext, decltype(freeCodec)> codec(av->allocCodecContext(decoder), freeCodec);
    if (!codec || av->parametersToContext(codec.get(), stream.codecpar) < 0
        || av->openCodec(codec.get(), decoder, nullptr) < 0)
        return {};
    const auto freePacket = [av](AVPacket* packet) { av->packetFree(&packet); };
    const std::unique_ptr<AVPacket, decltype(freePacket)> packet(av->packetAlloc(), freePacket);
    // Declared after the codec, so it is destroyed before it.
    StreamDecoding decoding(*av, codec.get(), stream.codecpar->sample_rate);
    int read = 0;
    while ((read = av->readFrame(format.get(), packet.get())) >= 0) {
        // Other streams, such as an embedded cover, are read past without decoding.
        if (packet->stream_index == index)
            decoding.decode(packet.get());
        // The packet is reused, so its data must be released before the next read.
        av->packetUnref(packet.get());
        if (stop.stop_requested())
            return {};
    }
    // Frames held back by the decoder would otherwise be missing from the count and make a whole
    // stream look short.
    decoding.decode(nullptr);

    const auto stated = statedSeconds(*format, stream);
    // A read that stopped for anything but the end of the file counts as ending early. For a
    // stated 180 s, 179.6 s decoded passes (180.1 is not below 180), while 179.4 s does not (179.9
    // is).
    const bool endsEarly = read != AVERROR_EOF || (stated && decoding.decodedSeconds() + kShortfallSeconds < *stated);
    // A stream all of whose samples are priming decodes to nothing, and is whole for all it says.
    if (decoding.decodedSamples() == 0)
        return decoding.firstDamage() || endsEarly ? damaged("not decodable") : AudioIntegrity{};
    if (endsEarly)
        return damaged("stream ends early at " + at(decoding.decodedSeconds()));
    // Reached only when the length is right, so an early end is reported in preference to damage.
    if (decoding.firstDamage())
        return damaged("stream damaged at " + at(*decoding.firstDamage()));
    return {AudioIntegrity::Verdict::whole, ""};
}

} // namespace vellora
