#pragma once

#include "RsyncStatus.h"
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

/// Both prefixes are eight characters wide, so the two lines align in a monospaced font.
std::string localRsyncStatusText(const LocalRsyncStatus& status);
std::optional<std::string> remoteRsyncStatusText(const RemoteRsyncStatus& status);
std::string remoteRsyncStatusHelp(const RemoteRsyncStatus& status);

/// "C / T files" while the synchronization runs, with the bytes when there are any to write
/// and the time left once it is known ("120 / 4031 files · 3.2 GB / 58.0 GB · about 12 min
/// left"); "C files completed" from verification on.
std::optional<std::string> syncProgressText(SyncOperationPhase phase, const MirrorProgress& progress);

/// The question the "Start synchronization?" dialog leads with, naming the destination and
/// repeating the counts: "Copy 15 new files (629.8 MB) and delete 0 to Drive · exFAT drive?".
std::string syncConfirmationQuestion(
    const SyncSummary& summary, std::int64_t bytesToWrite, const std::string& destinationName);

/// The message of the "Start synchronization?" dialog.
/// Led by the mass deletion's warning when there is one; when the destination keeps deleted
/// and replaced files, it says until when (`keptUntil`, a date); it names the source files that
/// look damaged, and whether they are copied anyway (`copiesDamaged`).
std::string syncConfirmationMessage(const SyncPreview& preview, const std::optional<MassDeletion>& massDeletion,
    const std::optional<std::string>& keptUntil = std::nullopt, const std::vector<DamagedFile>& damaged = {},
    bool copiesDamaged = false);

} // namespace vellora::SyncViewModelTexts
