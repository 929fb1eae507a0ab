#pragma once

#include "RsyncStatus.h"
#include "SyncOperationPhase.h"
#include "engine/MassDeletion.h"
#include "engine/SyncPreview.h"
#include "library/LocalLibraryManifestGenerationSummary.h"

#include <cstdint>
#include <optional>
#include <string>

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

/// "C / T files" while the synchronization runs, "C files completed" from verification on.
std::optional<std::string> syncProgressText(
    SyncOperationPhase phase, std::int64_t completedFileCount, std::int64_t totalFileCount);

/// The message of the "Start synchronization?" dialog.
/// Led by the mass deletion's warning when there is one.
std::string syncConfirmationMessage(const SyncPreview& preview, const std::optional<MassDeletion>& massDeletion);

} // namespace vellora::SyncViewModelTexts
