#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// What the reuse test compares of a track kept as text.
struct EncodedIndexTrack {
    std::string filename;
    std::optional<std::int64_t> fileSize;
    std::optional<std::int64_t> modifiedNS;
};

/// One album of a library.json exactly as the encoder wrote it: its text, and only what deciding
/// whether to keep that text needs. The views point into the scanned text.
struct EncodedIndexAlbum {
    /// From its "{" to its "}".
    std::string_view text;
    /// The value of "library_album_count" within `text`, set again when the text is kept.
    std::string_view albumCount;
    std::optional<std::int64_t> indexVersion;
    std::string folderPath;
    std::vector<EncodedIndexTrack> tracks;
};

namespace LocalLibraryManifest {

/// The albums of a text that is byte for byte what encoding its albums gives, each with a
/// "library_album_count"; none for any other text, which decode may still read. Reading the
/// text of an unchanged library this way costs a fraction of decoding it into records.
std::optional<std::vector<EncodedIndexAlbum>> scanEncoded(std::string_view text);

} // namespace LocalLibraryManifest

} // namespace vellora
