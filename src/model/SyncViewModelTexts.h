#pragma once

#include "DamagedFiles.h"
#include "RsyncStatus.h"
#include "SyncOperationPhase.h"
#include "engine/MassDeletion.h"
#include "engine/SyncPreview.h"
#include "engine/TransferSize.h"
#include "library/LocalLibraryManifestGenerationSummary.h"
#include "platform/drives/FileSystemType.h"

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

/// How far the copying has come, as the counter line shows it.
struct SyncCounts {
    std::int64_t completedFiles = 0;
    std::int64_t totalFiles = 0;
    std::int64_t completedBytes = 0;
    std::int64_t totalBytes = 0;
    std::optional<std::int64_t> secondsLeft;
};

/// "C / T files" while the synchronization runs, with the bytes when there are any to write
/// and the time left once it is known ("120 / 4031 files · 3.2 GB / 58.0 GB · about 12 min
/// left"); "C files completed" from verification on.
std::optional<std::string> syncProgressText(SyncOperationPhase phase, const SyncCounts& counts);

/// What a completed check found, in a line: "12 new · 3 modified · 2 to delete · 1.5 GB to
/// write", or that the destination is up to date.
std::string previewNotice(const SyncPreview& preview, const TransferSize& size);

/// "less than a minute left", "about 12 min left", "about 2 h 5 min left".
std::string timeLeftText(std::int64_t seconds);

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

/// What the log says of a destination whose file system keeps less than Linux does:
/// "Destination file system: exFAT · times compared within 2 seconds; owners, permissions and
/// symbolic links are not copied"; none for one that keeps everything.
std::optional<std::string> fileSystemNote(const FileSystemType& fileSystem);

/// "A, B, C and 2 more": at most three of the items named.
std::string firstThreeNamed(const std::vector<std::string>& items);

/// The damaged files with why, at most three of them named, after their count with the words
/// `one` or `many` take: "2 source files look damaged: A/01.flac (audio checksum does not
/// match), A/02.flac (stream ends early at 2:31)."
std::string namedDamagedFiles(const std::vector<DamagedFile>& damaged, const char* one, const char* many);

/// Why a check that deletes on a drive nothing identifies stops there.
std::string unidentifiedDriveRefusal(const std::string& mountPoint, std::int64_t deletions);

/// "2 source files look damaged; the copies at the destination were kept".
std::string damagedSourcesTitle(std::size_t count);

/// The damaged source files with why, at most three of them named: "Artist/Album/01.flac (audio
/// checksum does not match) was not copied."
std::string damagedSourcesDetail(const std::vector<DamagedFile>& damaged);

/// "Synchronization completed with 1 unreadable file".
std::string unreadableFilesTitle(std::size_t count);

/// The unreadable files by their path in the library: "Artist/Album/01.flac could not be read
/// and was copied as it is.", at most three of them named.
std::string unreadableFilesDetail(const std::vector<std::string>& paths);

} // namespace vellora::SyncViewModelTexts
