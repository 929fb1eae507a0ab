#pragma once

#include "DamagedFiles.h"
#include "RunContext.h"

#include <chrono>
#include <functional>
#include <vector>

namespace vellora {

/// A contents verification: every copy at the destination compared with the source by content;
/// copies whose audio looks damaged are repaired from the source, changed files copied, and a
/// copy whose source looks damaged is kept. The destination's history remembers when it ran to
/// its end.
class VerifyRun : public Run {
public:
    struct Result {
        FlowOutcome outcome;
        /// The source files that look damaged, whose copies it kept.
        std::vector<DamagedFile> damagedSourcesKept;
    };

    /// How often the comparison's progress is told, while rsync says nothing until it has read
    /// every file.
    static constexpr std::chrono::milliseconds progressInterval{500};

    VerifyRun(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events);

    /// Runs it to its end, blocking; every failure or stop ends in the outcome.
    Result run();

private:
    Result verify();
    /// Runs `compare` while telling, every progressInterval, how much of `bytesToRead` rsync's
    /// processes have read, and the time left.
    void tellingComparisonProgress(std::int64_t bytesToRead, const std::function<void()>& compare);
};

} // namespace vellora
