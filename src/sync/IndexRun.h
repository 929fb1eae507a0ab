#pragma once

#include "RunContext.h"
#include "library/LocalLibraryManifestGenerationSummary.h"

#include <optional>

namespace vellora {

/// Creates or updates library.json in the source folder; a file that no reader can read fails
/// it.
class IndexRun : public Run {
public:
    struct Result {
        FlowOutcome outcome;
        /// What the index holds, when it completed.
        std::optional<LocalLibraryManifestGenerationSummary> summary;
    };

    IndexRun(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events);

    /// Runs it to its end, blocking; every failure or stop ends in the outcome.
    Result run();
};

} // namespace vellora
