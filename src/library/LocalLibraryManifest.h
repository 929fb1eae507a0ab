#pragma once

#include "EncodedIndex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vellora {

/// One audio file of an album folder in library.json.
struct LocalLibraryManifestTrack {
    std::string filename;
    std::optional<std::string> title;
    std::optional<std::string> trackMBID;
    std::optional<std::string> releaseTrackMBID;
    std::optional<std::string> codec;
    std::optional<std::int64_t> bitDepth;
    std::optional<double> sampleRate;
    std::optional<double> bitrate;
    std::optional<std::int64_t> channels;
    std::optional<std::int64_t> fileSize;
    std::optional<std::int64_t> modifiedNS;
    std::optional<std::string> modifiedAt;

    friend bool operator==(const LocalLibraryManifestTrack&, const LocalLibraryManifestTrack&) = default;
};

/// One album folder in library.json.
struct LocalLibraryManifestAlbum {
    std::optional<std::int64_t> indexVersion;
    std::optional<std::int64_t> libraryAlbumCount;
    std::optional<std::string> albumName;
    std::optional<std::string> artistName;
    std::string albumMBID;
    std::optional<std::string> releaseYear;
    std::optional<std::string> country;
    std::optional<std::string> label;
    std::optional<std::string> mediaFormat;
    std::string folderPath;
    std::vector<LocalLibraryManifestTrack> tracks;

    friend bool operator==(const LocalLibraryManifestAlbum&, const LocalLibraryManifestAlbum&) = default;
};

/// An album of a new index kept as the text the previous index has for it, only its
/// "library_album_count" set again.
struct KeptManifestAlbum {
    const EncodedIndexAlbum* album = nullptr;
    std::int64_t libraryAlbumCount = 0;
};

/// An album of a new index as text: read afresh and encoded at once (encodeAlbum), which costs
/// half the memory of its record, or kept from the previous index.
using ManifestEntry = std::variant<std::string, KeptManifestAlbum>;

namespace LocalLibraryManifest {

inline constexpr const char* fileName = "library.json";
inline constexpr std::int64_t currentIndexVersion = 2;

/// The file's exact bytes: pretty-printed, keys in record order, absent values left out,
/// "/" unescaped. Equal records always give equal bytes; bytes that are not UTF-8 are written
/// as U+FFFD.
std::string encode(const std::vector<LocalLibraryManifestAlbum>& albums);

/// One album's object as encode writes it in the array, from its "{" to its "}".
std::string encodeAlbum(const LocalLibraryManifestAlbum& album);

/// The file's bytes for albums already encoded or kept as text: the same bytes encode gives
/// for their records.
std::string encodeEntries(const std::vector<ManifestEntry>& entries);

/// The albums of a previous file; none when the text does not decode as a whole.
std::optional<std::vector<LocalLibraryManifestAlbum>> decode(std::string_view text);

} // namespace LocalLibraryManifest

} // namespace vellora
