#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// A file that neither reader could read, in a run that went on without it.
struct UnreadableAudioFile {
    /// Below the library folder: "Artist/Album/01.flac".
    std::string relativePath;
    /// The reader's message, which names the file too.
    std::string reason;
    /// Whether its album kept its entry of the previous index; otherwise the album is left out.
    bool previousEntryKept = false;

    friend bool operator==(const UnreadableAudioFile&, const UnreadableAudioFile&) = default;
};

/// How an index run ended: what library.json holds and whether it was rewritten.
struct LocalLibraryManifestGenerationSummary {
    std::int64_t indexedAlbumCount = 0;
    std::int64_t indexedTrackCount = 0;
    std::int64_t skippedFolderCount = 0;
    bool indexWasUpdated = false;
    /// In path order; only a run that goes on past unreadable files has any.
    std::vector<UnreadableAudioFile> unreadableFiles;

    /// "1204 releases · 15830 tracks": what library.json holds.
    std::string countsText() const
    {
        return std::to_string(indexedAlbumCount) + " releases \xC2\xB7 " + std::to_string(indexedTrackCount)
            + " tracks";
    }

    /// "2 folders skipped · missing Release MBID"; none when no folder was skipped.
    std::optional<std::string> skippedFolderText() const
    {
        if (skippedFolderCount < 1)
            return std::nullopt;
        return std::to_string(skippedFolderCount) + (skippedFolderCount == 1 ? " folder" : " folders")
            + " skipped \xC2\xB7 missing Release MBID";
    }

    friend bool operator==(const LocalLibraryManifestGenerationSummary&, const LocalLibraryManifestGenerationSummary&)
        = default;
};

} // namespace vellora
