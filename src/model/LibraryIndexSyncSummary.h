#pragma once

#include <cstdint>
#include <optional>

namespace vellora {

/// How far the index steps of a synchronization got.
struct LibraryIndexSyncSummary {
    bool indexGenerated = false;
    bool previousIndexRemoved = false;
    bool newIndexPublished = false;
    /// Albums written to the index.
    std::optional<std::int64_t> musicBrainzReadyAlbumCount;
    /// Albums written plus album folders skipped.
    std::optional<std::int64_t> totalAlbumCount;

    friend bool operator==(const LibraryIndexSyncSummary&, const LibraryIndexSyncSummary&) = default;
};

} // namespace vellora
