#pragma once

namespace vellora {

/// What the user allows a check and the synchronization that follows it.
struct SyncRequest {
    /// The user's explicit word that the synchronization may delete most of the destination, or
    /// empty it from an empty source (which a check then offers at all).
    bool allowsMassDeletion = false;
    /// The user's word that source files which look damaged are copied all the same.
    bool copiesDamagedSources = false;
};

} // namespace vellora
