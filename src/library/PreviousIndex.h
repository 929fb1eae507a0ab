#pragma once

#include "EncodedIndex.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// The library.json of the previous run, as text in the encoder's layout with its albums found in
/// it. A file in another layout (edited by hand, or written by another version) is decoded and
/// encoded again first; a missing or damaged one has no albums. The albums point into the text,
/// so it neither moves nor copies. The file is read whole rather than mapped: one written over
/// in place meanwhile must never end the program with SIGBUS.
class PreviousIndex {
public:
    PreviousIndex() = default;
    PreviousIndex(const PreviousIndex&) = delete;
    PreviousIndex& operator=(const PreviousIndex&) = delete;

    void read(const std::filesystem::path& indexPath);

    const std::vector<EncodedIndexAlbum>& albums() const { return m_albums; }

    /// The albums by folder; a folder listed twice keeps its first album.
    std::map<std::string_view, const EncodedIndexAlbum*, std::less<>> albumsByFolder() const;

    /// The file as it was read; none when there was none.
    std::optional<std::string_view> fileContents() const
    {
        return m_file ? std::optional<std::string_view>(*m_file) : std::nullopt;
    }

    /// Whether the albums are the file's own text rather than a text encoded again from it.
    bool isFileText() const { return m_isFileText; }

private:
    std::optional<std::string> m_file;
    std::string m_reencoded;
    std::vector<EncodedIndexAlbum> m_albums;
    bool m_isFileText = false;
};

} // namespace vellora
