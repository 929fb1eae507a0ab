#pragma once

#include "BinaryReader.h"
#include "ParsedMetadata.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellora::FastAudioMetadataReader {

/// Tags and audio properties of a FLAC or m4a file, read from its metadata alone. Throws
/// MusicLibraryIndexError for any other extension and for a file it cannot parse, and
/// std::system_error when the file cannot be opened. `listedSize` is the size the folder
/// listing gave, which the FLAC bit rate is computed from.
ParsedMetadata read(const std::filesystem::path& path, std::int64_t listedSize);

ParsedMetadata parseFLAC(const std::filesystem::path& path, std::int64_t listedSize);
ParsedMetadata parseMP4(const std::filesystem::path& path, std::int64_t listedSize);

/// Adds a non-empty value under the lower-cased key.
void appendTag(const std::string& key, const std::string& value, MetadataTags& tags);

/// One box of an MP4 file: its raw type and where its payload starts and the box ends.
struct MP4Box {
    std::array<char, 4> type{};
    std::uint64_t payloadStart = 0;
    std::uint64_t end = 0;

    friend bool operator==(const MP4Box&, const MP4Box&) = default;
};

/// Visits the boxes of [start, end) in order, one at a time and without keeping them, until
/// `visit` answers true; that box, or none. Throws MusicLibraryIndexError for a range or any box
/// of it that does not fit, after the found one too.
std::optional<MP4Box> findBox(
    BinaryReader& reader, std::uint64_t start, std::uint64_t end, const std::function<bool(const MP4Box&)>& visit);
std::optional<MP4Box> findChild(BinaryReader& reader, std::uint64_t start, std::uint64_t end, const char (&type)[5]);

/// The text of a `data` box payload after its 8-byte header: UTF-8, else UTF-16; none when
/// the payload is shorter than 8 bytes or neither decoding works.
std::optional<std::string> decodeDataPayload(const std::string& payload);

} // namespace vellora::FastAudioMetadataReader
