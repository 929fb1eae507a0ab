#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    /// The files no reader could read, by their path in the library; mirrored as they are.
    std::vector<std::string> unreadableFiles;
    /// The destination already held the index this run made, so it was neither removed nor copied.
    bool indexUnchangedAtDestination = false;
    /// The destination held no index to remove.
    bool destinationHadNoIndex = false;

    friend bool operator==(const LibraryIndexSyncSummary&, const LibraryIndexSyncSummary&) = default;
};

} // namespace vellora
