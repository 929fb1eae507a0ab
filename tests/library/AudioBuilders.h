/*
 * Builds FLAC and MP4 files in memory as byte strings, short enough to spell out in a test. The
 * FLAC half makes metadata blocks and joins them behind the marker. The MP4 half works from the
 * inside out, since a box carries its size in front and so needs its finished payload first.
 * Damaged files come from overriding a declared length or count, or from joining raw bytes by
 * hand. The functions share no state.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vellora::testing {

// Byte builders for the metadata of FLAC and MP4 files, so each edge case is a few lines.

inline std::string bigEndian(std::uint64_t value, std::size_t width)
{
    // The value's low bytes fill the string from its end, so bigEndian(4096, 4) gives 00 00 10 00.
    // Bits above the width are dropped, and a width beyond eight would shift by 64 or more, which
    // is undefined.
    std::string bytes(width, '\0');
    for (std::size_t i = 0; i < width; ++i)
        bytes[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string littleEndian(std::uint64_t value, std::size_t width)
{
    std::string bytes(width, '\0');
    for (std::size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

struct FlacBlock {
    std::uint8_t type;
    std::string data;
    /// The length the header declares; the data's own length when none.
    std::int64_t declaredLength = -1;
};

inline FlacBlock streamInfo(std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t bits, std::uint64_t samples)
{
    // From the top, the 64 bits hold 20 for the sample rate, 3 for the channels less one, 5 for
    // the bits less one and 36 for the sample count. A larger value would spill into its
    // neighbour, and zero channels or bits would wrap.
    const std::uint64_t packed = (static_cast<std::uint64_t>(sampleRate) << 44)
        | (static_cast<std::uint64_t>(channels - 1) << 41) | (static_cast<std::uint64_t>(bits - 1) << 36) | samples;
    return {0, std::string(10, '\0') + bigEndian(packed, 8) + std::string(16, '\0')};
}

inline FlacBlock vorbisComments(const std::vector<std::string>& comments, std::int64_t declaredCount = -1)
{
    std::string data = littleEndian(9, 4) + "reference";
    // A declared count above the real one makes a reader look for comments that are not there.
    data += littleEndian(declaredCount < 0 ? comments.size() : static_cast<std::uint64_t>(declaredCount), 4);
    for (const auto& comment : comments)
        data += littleEndian(comment.size(), 4) + comment;
    return {4, data};
}

inline FlacBlock padding(std::size_t size)
{
    return {1, std::string(size, '\0')};
}

/// "fLaC" and the blocks, the last one flagged as last.
inline std::string flacFile(const std::vector<FlacBlock>& blocks, const std::string& audio = "")
{
    std::string bytes = "fLaC";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        const bool last = i + 1 == blocks.size();
        const auto length
            = block.declaredLength < 0 ? block.data.size() : static_cast<std::uint64_t>(block.declaredLength);
        // The top bit marks the last block: a comment block of type 4 starts with 84 at the end
        // and with 04 elsewhere.
        bytes += static_cast<char>((last ? 0x80 : 0) | block.type);
        bytes += bigEndian(length, 3) + block.data;
    }
    return bytes + audio;
}

inline std::string box(const std::string& type, const std::string& payload)
{
    return bigEndian(8 + payload.size(), 4) + type + payload;
}

inline std::string box64(const std::string& type, const std::string& payload)
{
    // A 32-bit size of 1 says that the real size follows the type in 64 bits, which makes the
    // header 16 bytes long.
    return bigEndian(1, 4) + type + bigEndian(16 + payload.size(), 8) + payload;
}

inline std::string fullBox(const std::string& type, const std::string& payload)
{
    return box(type, std::string(4, '\0') + payload);
}

/// A plain audio sample entry (28 bytes) followed by its child boxes.
inline std::string sampleEntry(const std::string& type, std::uint16_t channels, std::uint16_t bits, std::uint16_t rate,
    const std::string& children = "")
{
    // The rate is the whole part of a 16.16 fixed-point number, so 96000 does not fit and has to
    // come from a codec box.
    const std::string fields = std::string(6, '\0') + bigEndian(1, 2) + std::string(8, '\0') + bigEndian(channels, 2)
        + bigEndian(bits, 2) + std::string(4, '\0') + bigEndian(rate, 2) + std::string(2, '\0');
    return box(type, fields + children);
}

inline std::string alacCookie(
    std::uint8_t version, std::uint8_t bits, std::uint8_t channels, std::uint32_t bitrate, std::uint32_t rate)
{
    const std::string config = bigEndian(4096, 4) + std::string(1, static_cast<char>(version))
        + std::string(1, static_cast<char>(bits)) + std::string(3, '\0') + std::string(1, static_cast<char>(channels))
        + bigEndian(255, 2) + bigEndian(0, 4) + bigEndian(bitrate, 4) + bigEndian(rate, 4);
    return fullBox("alac", config);
}

inline std::string bitrateBox(std::uint32_t average)
{
    return box("btrt", bigEndian(0, 4) + bigEndian(average * 2, 4) + bigEndian(average, 4));
}

inline std::string track(const std::string& handler, const std::string& entry)
{
    const std::string hdlr = fullBox("hdlr", bigEndian(0, 4) + handler + std::string(12, '\0') + "Handler");
    // The entry count stays 1 even when the caller joins two entries.
    const std::string stsd = fullBox("stsd", bigEndian(1, 4) + entry);
    return box("trak", box("mdia", hdlr + box("minf", box("stbl", stsd))));
}

inline std::string dataBox(const std::string& text, std::uint32_t typeIndicator = 1)
{
    // Type 1 marks UTF-8 text and 13 a JPEG picture; the four zero bytes after it are the locale.
    return box("data", bigEndian(typeIndicator, 4) + bigEndian(0, 4) + text);
}

inline std::string item(const std::string& type, const std::string& text)
{
    return box(type, dataBox(text));
}

inline std::string freeform(
    const std::string& name, const std::string& value, const std::string& space = "com.apple.iTunes")
{
    return box("----", fullBox("mean", space) + fullBox("name", name) + dataBox(value));
}

/// moov with the tracks and, when there are items, udta/meta/ilst holding them.
inline std::string moov(const std::string& tracks, const std::string& items)
{
    const std::string meta
        = fullBox("meta", fullBox("hdlr", std::string(4, '\0') + "mdir" + std::string(12, '\0')) + box("ilst", items));
    return box("moov", tracks + (items.empty() ? "" : box("udta", meta)));
}

inline std::string m4aFile(const std::string& tracks, const std::string& items, const std::string& mediaData = "")
{
    // The media data lies before moov, so a reader has to step over it to reach the tracks.
    return box("ftyp", "M4A " + bigEndian(0, 4) + "M4A isom") + box("mdat", mediaData) + moov(tracks, items);
}

} // namespace vellora::testing
