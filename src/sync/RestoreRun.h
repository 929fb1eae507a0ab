#pragma once

#include "RunContext.h"

#include <string>
#include <vector>

namespace vellora {

/// Replaces the library's files `paths` (relative, named as the library or the destination
/// names them) whose audio looks damaged by their copies at the destination, each judged whole
/// first; the damaged files go to the Trash.
class RestoreRun : public Run {
public:
    RestoreRun(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events,
        std::vector<std::string> paths);

    /// Runs it to its end, blocking; every failure or stop ends in the outcome.
    FlowOutcome run();

private:
    FlowOutcome restore();

    std::vector<std::string> m_paths;
};

} // namespace vellora
