#pragma once

#include "SyncPreview.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace vellora {

/// The bytes behind a checked synchronization, read from the folders after the check: what
/// each new and modified file writes at the destination, and what the deleted files free there.
struct TransferSize {
    /// Each new and modified file's size at the source, by its path in the preview.
    std::unordered_map<std::string, std::int64_t> fileBytes;
    std::int64_t bytesToWrite = 0;
    /// What the deleted files take at the destination; counted for a local one only.
    std::int64_t bytesFreed = 0;
    /// False for a remote destination with deletions, whose sizes there are not known.
    bool bytesFreedKnown = true;

    /// Sizes as lstat reports them: a link counts as itself, and a file gone meanwhile as 0.
    static TransferSize measure(const SyncPreview& preview, const std::filesystem::path& sourceFolder,
        const std::optional<std::filesystem::path>& localDestinationFolder);

    /// What the destination must have free: the bytes to write less what the deletions free.
    std::int64_t neededBytes() const { return bytesToWrite > bytesFreed ? bytesToWrite - bytesFreed : 0; }

    /// Throws SyncEngineError NotEnoughSpace when the needed bytes exceed the free bytes. When
    /// that cannot be known (the server did not say, or what its deletions free is unknown)
    /// returns a line for the log instead, and the synchronization goes on. A destination that
    /// keeps deleted and replaced files (`keptVersionBytes` given: what those kept already take)
    /// gains nothing from the deletions.
    std::optional<std::string> ensureFits(std::optional<std::int64_t> freeBytes, const std::string& destinationName,
        std::optional<std::int64_t> keptVersionBytes = std::nullopt) const;

    friend bool operator==(const TransferSize&, const TransferSize&) = default;
};

} // namespace vellora
