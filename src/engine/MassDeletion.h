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

    /// A preview that deletes at least half of the destination's files, and at least 20, or any
    /// file when the source holds none; `sourceFileCount` counts what the mirror carries.
    static std::optional<MassDeletion> judge(const SyncPreview& preview, std::int64_t sourceFileCount);

    /// The warning that leads every confirmation of it.
    std::string warning() const;

    friend bool operator==(const MassDeletion&, const MassDeletion&) = default;
};

} // namespace vellora
