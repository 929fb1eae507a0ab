#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellora {

/// How an index run ended: what library.json holds and whether it was rewritten.
struct LocalLibraryManifestGenerationSummary {
    std::int64_t indexedAlbumCount = 0;
    std::int64_t indexedTrackCount = 0;
    std::int64_t skippedFolderCount = 0;
    bool indexWasUpdated = false;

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
