#pragma once

#include "SyncOperationPhase.h"
#include "engine/MassDeletion.h"
#include "engine/SyncPreview.h"
#include "library/LocalLibraryManifestGenerationSummary.h"
#include "sync/DamagedFiles.h"
#include "sync/RunEvents.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The texts the window derives from the view model's fields. Numbers are plain decimal, never
/// grouped, so scripts and the window read the same digits.
namespace vellora::SyncViewModelTexts {

/// "12 releases · 340 tracks · 3 folders skipped"; the progress title while indexing.
std::string sourceIndexStatusText(bool isIndexingSource, const std::string& progressTitle,
    const std::optional<LocalLibraryManifestGenerationSummary>& summary);

/// "C / T files" while the synchronization runs, with the bytes when there are any to write
/// and the time left once it is known ("120 / 4031 files · 3.2 GB / 58.0 GB · about 12 min
/// left"); "C files completed" from verification on.
std::optional<std::string> syncProgressText(SyncOperationPhase phase, const MirrorProgress& progress);

/// The question the "Start synchronization?" dialog leads with, naming what it does and where:
/// "Copy 15 new files (629.8 MB) and delete 2 files on Drive · exFAT drive?".
std::string syncConfirmationQuestion(
    const SyncSummary& summary, std::int64_t bytesToWrite, const std::string& destinationName);

/// The dialog's button, saying the action: "Synchronize", or "Delete 2 Files and Synchronize".
std::string syncConfirmationAction(const SyncSummary& summary);

} // namespace vellora::SyncViewModelTexts
