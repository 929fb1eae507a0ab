#pragma once

namespace vellora {

/// Where a synchronization stands: not started, each of its steps in their order, then how it
/// ended.
enum class SyncStage {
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
inline bool isFinished(SyncStage stage)
{
    return stage >= SyncStage::completed;
}

} // namespace vellora
