#include "FastAudioMetadataReader.h"

#include "FileExtension.h"
#include "MusicLibraryIndexError.h"
#include "platform/text/UnicodeText.h"

namespace vellora::FastAudioMetadataReader {

namespace {

constexpr std::uint8_t kStreamInfo = 0;
constexpr std::uint8_t kVorbisComment = 4;

[[noreturn]] void failEndOfFile()
{
    throw MusicLibraryIndexError("Unexpected end of audio file");
}

/// A comment longer than this (lyrics, an embedded picture) holds nothing the index needs; it is
/// passed over unread.
constexpr std::uint64_t kLongestKeptComment = std::uint64_t{64} * 1024;
/// What one file's comments may keep in all: a file may hold any number of comment blocks.
constexpr std::uint64_t kMostKeptCommentBytes = std::uint64_t{1024} * 1024;

/// Comments must lie inside their block (at most 16 MiB), so a damaged length can never make
/// the reader allocate more than that, however large the file. `keptBytes` counts what the
/// file's comments keep so far.
void readVorbisComments(
    BinaryReader& reader, std::uint64_t blockEnd, ParsedMetadata& metadata, std::uint64_t& keptBytes)
{
    const auto remainingInBlock = [&] { return blockEnd > reader.offset() ? blockEnd - reader.offset() : 0; };
    const auto vendorLength = readLittleEndian(reader.read(4), 0, 4);
    reader.seek(reader.offset() + vendorLength);
    const auto count = readLittleEndian(reader.read(4), 0, 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (remainingInBlock() < 4)
            failEndOfFile();
        const auto length = readLittleEndian(reader.read(4), 0, 4);
        if (remainingInBlock() < length)
            failEndOfFile();
        if (length > kLongestKeptComment || keptBytes + length > kMostKeptCommentBytes) {
            reader.seek(reader.offset() + length);
            continue;
        }
        keptBytes += length;
        const std::string comment = reader.read(length);
        if (!UnicodeText::isValid(comment))
            continue;
        const auto separator = comment.find('=');
        if (separator == std::string::npos)
            continue;
        appendTag(comment.substr(0, separator), comment.substr(separator + 1), metadata.tags);
    }
}

void readStreamInfo(BinaryReader& reader, std::uint64_t length, std::int64_t listedSize, ParsedMetadata& metadata)
{
    if (length < 18)
        return;
    const std::string block = reader.read(18);
    const std::uint64_t v = readUInt64BigEndian(block, 10);
    metadata.sampleRate = static_cast<double>(v >> 44);
    metadata.channels = static_cast<std::int64_t>((v >> 41) & 0x7) + 1;
    metadata.bitDepth = static_cast<std::int64_t>((v >> 36) & 0x1F) + 1;
    const std::uint64_t totalSamples = v & 0xFFFFFFFFFull;
    if (metadata.sampleRate != 0 && totalSamples != 0) {
        const double duration = static_cast<double>(totalSamples) / metadata.sampleRate;
        metadata.duration = duration;
        metadata.bitrate = static_cast<double>(listedSize) * 8 / duration;
    }
}

} // namespace

void appendTag(const std::string& key, const std::string& value, MetadataTags& tags)
{
    if (value.empty())
        return;
    tags[UnicodeText::lowercased(key)].push_back(value);
}

ParsedMetadata read(const std::filesystem::path& path, std::int64_t listedSize)
{
    const std::string extension = extensionOf(path);
    const std::string lowered = UnicodeText::lowercased(extension);
    if (lowered == "flac")
        return parseFLAC(path, listedSize);
    if (lowered == "m4a")
        return parseMP4(path, listedSize);
    throw MusicLibraryIndexError("The fast metadata reader does not support " + extension + ".");
}

ParsedMetadata parseFLAC(const std::filesystem::path& path, std::int64_t listedSize)
{
    BinaryReader reader(path);
    if (reader.read(4) != "fLaC")
        throw MusicLibraryIndexError("Invalid FLAC header");
    ParsedMetadata metadata{.codec = "FLAC"};
    std::uint64_t keptCommentBytes = 0;
    while (true) {
        const std::string header = reader.read(4);
        const auto flags = static_cast<unsigned char>(header[0]);
        const bool isLast = (flags & 0x80) != 0;
        const auto type = static_cast<std::uint8_t>(flags & 0x7F);
        const std::uint64_t length = readBigEndian(header, 1, 3);
        const std::uint64_t blockEnd = reader.offset() + length;
        if (type == kVorbisComment)
            readVorbisComments(reader, blockEnd, metadata, keptCommentBytes);
        else if (type == kStreamInfo)
            readStreamInfo(reader, length, listedSize, metadata);
        // Whatever the block held beyond what was read, the next header starts at its end.
        reader.seek(blockEnd);
        if (isLast)
            return metadata;
    }
}

} // namespace vellora::FastAudioMetadataReader
