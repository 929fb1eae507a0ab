#pragma once

#include "CheckResult.h"
#include "RunContext.h"
#include "SyncRequest.h"

#include <memory>

namespace vellora {

/// A check: the mirror's dry run, what it would change by kind, and what the changed files are:
/// online-only, how large, whether their source looks damaged.
class CheckRun : public Run {
public:
    struct Result {
        FlowOutcome outcome;
        /// What it found, when it completed.
        std::shared_ptr<const CheckResult> check;
    };

    CheckRun(
        SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events, SyncRequest request);

    /// Runs it to its end, blocking; every failure or stop ends in the outcome.
    Result run();

private:
    std::shared_ptr<const CheckResult> check();

    SyncRequest m_request;
};

} // namespace vellora
