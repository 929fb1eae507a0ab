#pragma once

#include "SyncPreview.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellora {

/// A synchronization that deletes most of the destination: more than a plain yes must allow it.
struct MassDeletion {
    std::int64_t deletedFileCount = 0;
    /// The files at the destination before the synchronization, as the check saw them.
    std::int64_t destinationFileCount = 0;
    bool sourceIsEmpty = false;
    /// Set when the run is judged against the destination's history: the files it is expected
    /// to keep (SyncHistory's reference).
    std::optional<std::int64_t> expectedFileCount;
    /// The files the destination holds after the run: what the mirror carries.
    std::int64_t remainingFileCount = 0;

    /// A preview that deletes at least half of the destination's files, and at least 20, or any
    /// file when the source holds none; `sourceFileCount` counts what the mirror carries. With
    /// the files the destination is `expected` to keep, also a run that would leave it less than
    /// half of them (and at least 20 fewer), as deleting in steps does.
    static std::optional<MassDeletion> judge(
        const SyncPreview& preview, std::int64_t sourceFileCount, std::optional<std::int64_t> expected = std::nullopt);

    /// The warning that leads every confirmation of it.
    std::string warning() const;

    friend bool operator==(const MassDeletion&, const MassDeletion&) = default;
};

} // namespace vellora
