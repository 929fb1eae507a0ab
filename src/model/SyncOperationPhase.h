#pragma once

#include <optional>
#include <string>

namespace vellora {

/// Where a synchronization stands; it stays in its finished phase until the next check.
enum class SyncOperationPhase {
    idle,
    preparing,
    generatingIndex,
    invalidatingIndex,
    synchronizing,
    publishingIndex,
    verifying,
    completed,
    completedWithRemainingChanges,
    completedWithUnreadableFiles,
    completedWithDamagedSources,
    synchronizationStopped,
    verificationStopped,
    synchronizationFailed,
    verificationFailed,
};

/// From completed on.
bool isFinished(SyncOperationPhase phase);

/// What the window shows for the phase; none for idle.
std::optional<std::string> titleOf(SyncOperationPhase phase);

} // namespace vellora
