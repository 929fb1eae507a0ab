/*
 * Maps each phase of a synchronization to the title the window shows, with no title for idle.
 */
#include "SyncOperationPhase.h"

namespace vellora {

std::optional<std::string> titleOf(SyncOperationPhase phase)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new phase that lacks a title.
    switch (phase) {
    case SyncOperationPhase::idle:
        return std::nullopt;
    case SyncOperationPhase::preparing:
        return "Checking rsync requirements";
    case SyncOperationPhase::generatingIndex:
        return "Scanning music library and generating index";
    case SyncOperationPhase::invalidatingIndex:
        return "Invalidating previous library index";
    case SyncOperationPhase::synchronizing:
        return "Synchronization in progress";
    case SyncOperationPhase::publishingIndex:
        return "Publishing library index";
    case SyncOperationPhase::verifying:
        // The copying has ended by this phase, so this title and those for a stopped or failed
        // verification still call the synchronization complete.
        return "Synchronization complete \u2014 verifying";
    case SyncOperationPhase::completed:
        return "Synchronization completed and verified";
    case SyncOperationPhase::completedWithRemainingChanges:
        return "Verification found remaining changes";
    case SyncOperationPhase::completedWithUnreadableFiles:
        return "Synchronization completed with unreadable files";
    case SyncOperationPhase::completedWithDamagedSources:
        return "Synchronization completed; damaged source files were not copied";
    case SyncOperationPhase::synchronizationStopped:
        return "Synchronization stopped";
    case SyncOperationPhase::verificationStopped:
        return "Synchronization completed \u2014 verification stopped";
    case SyncOperationPhase::synchronizationFailed:
        return "Synchronization failed";
    case SyncOperationPhase::verificationFailed:
        return "Synchronization completed \u2014 verification failed";
    }
    // Reached only by a value that matches no case; it gets no title, as idle does.
    return std::nullopt;
}

} // namespace vellora
