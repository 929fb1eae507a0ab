#pragma once

#include "ConfirmedDeletions.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vellora {

/// What one rsync run of a check or a synchronization does, and what bounds it.
struct RsyncRun {
    enum class Kind {
        /// The mirror's dry run: what it would change, and nothing changed.
        preview,
        mirror,
        /// Removes the destination's library.json, so that a mirror cut short never leaves an
        /// index naming what is not there.
        indexInvalidation,
        /// Copies the new library.json once the mirror is complete.
        indexPublication,
    };

    Kind kind = Kind::preview;
    /// A mirror deletes no more than this, and fails with SourceChangedSinceCheck when it would
    /// have.
    std::optional<std::int64_t> maximumDeletions;
    /// A mirror stops at the first deletion not among these (rsync has made that one), and fails
    /// with SourceChangedSinceCheck naming it.
    std::shared_ptr<const ConfirmedDeletions> confirmedDeletions;

    static RsyncRun preview() { return RsyncRun{}; }
    static RsyncRun mirror(std::optional<std::int64_t> maximumDeletions = std::nullopt,
        std::shared_ptr<const ConfirmedDeletions> confirmedDeletions = nullptr)
    {
        return RsyncRun{Kind::mirror, maximumDeletions, std::move(confirmedDeletions)};
    }
    static RsyncRun indexInvalidation() { return RsyncRun{Kind::indexInvalidation, std::nullopt, nullptr}; }
    static RsyncRun indexPublication() { return RsyncRun{Kind::indexPublication, std::nullopt, nullptr}; }

    bool isDryRun() const { return kind == Kind::preview; }
};

} // namespace vellora
