#pragma once

#include "DamagedFiles.h"
#include "RunEvents.h"
#include "engine/MassDeletion.h"
#include "engine/SyncPreview.h"
#include "engine/TransferSize.h"
#include "platform/drives/FileSystemType.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The sentences the runs report: their log lines, statuses and outcomes. Numbers are plain
/// decimal, never grouped, so scripts and the window read the same digits.
namespace vellora::RunTexts {

// What a run says it does, as its status.
inline constexpr const char* checkingRsync = "Checking rsync requirements\u2026";
inline constexpr const char* checkingForChanges = "Checking for changes\u2026";
inline constexpr const char* checkCompleted = "Check completed";
inline constexpr const char* updatingIndex = "Updating library index\u2026";
inline constexpr const char* invalidatingIndex = "Invalidating previous library index\u2026";
inline constexpr const char* synchronizing = "Synchronizing\u2026";
inline constexpr const char* publishingIndex = "Publishing library index\u2026";
inline constexpr const char* verifying = "Verifying\u2026";
inline constexpr const char* verifyingContents = "Verifying contents\u2026";
inline constexpr const char* comparingContents = "Comparing contents\u2026";
inline constexpr const char* repairing = "Repairing\u2026";
inline constexpr const char* restoringFromDestination = "Restoring from the destination\u2026";
inline constexpr const char* synchronizationCompleted = "Synchronization completed";
inline constexpr const char* remainingChanges = "Verification found remaining changes";

/// "Testing 3 files that differ…".
std::string testingFiles(std::size_t count);
/// "Comparing contents… 40 % · about 2 min left", the time left once it is known.
std::string comparingContentsSoFar(double fraction, std::optional<std::int64_t> secondsLeft);

// The log's lines.
/// A step's heading: "— Verification —".
std::string heading(const std::string& step);
/// "— Verifying contents, slice 3 of 30 —".
std::string verifyingSliceHeading(std::int64_t slice, std::int64_t sliceCount);
/// "Local rsync  version 3.2.7  protocol version 31", "Remote …".
std::string rsyncLine(RsyncEnd end, const std::string& versionLine);
/// "Stored with look-alike characters: AC:DC/01.flac → AC：DC/01.flac".
std::string storedWithLookAlikes(const std::string& sourcePath, const std::string& storedPath);
/// "Library index created", or "Library index is already up to date" when its bytes stayed.
std::string indexCreatedTitle(bool updated);
/// "Library index generated · 12 releases · 340 tracks".
std::string indexGenerated(const std::string& counts);
/// What becomes of an unreadable file's album, after the reason it could not be read.
std::string unreadableFileNote(const std::string& reason, bool previousEntryKept);
inline constexpr const char* indexUnchangedAtDestination = "Library index unchanged at the destination";
inline constexpr const char* noIndexAtDestination = "No previous library index at the destination";
inline constexpr const char* previousIndexRemoved = "Previous destination index removed";
inline constexpr const char* newIndexPublished = "New destination index published";
/// "Not copied, the source looks damaged (…): A/01.flac", or "Copied although …".
std::string damagedSourceNote(const DamagedFile& file, bool copied);
inline constexpr const char* nothingToChange = "Nothing to copy or delete";
inline constexpr const char* stillDiffers = "Verification found items that still differ from the source.";
/// "2 changes are left for the next synchronization".
std::string changesLeft(std::int64_t count);
/// "Verified by content: …".
std::string verifiedByContent(const std::string& detail);
/// "Kept 3 deleted or replaced files in .vellora-versions/… for 90 days".
std::string keptFiles(std::int64_t count, const std::string& folder, std::int64_t days);
/// "Removed the files kept from the synchronization of … (older than 90 days)".
std::string removedKeptRun(const std::string& run, std::int64_t days);
inline constexpr const char* keptRunsStayOnUnidentifiedDrive
    = "Kept runs older than the days to keep stay: nothing tells which drive the destination is on, so nothing is "
      "deleted there";

/// "1 folder", "2 folders": the count with the noun its number takes.
std::string counted(std::int64_t value, const char* one, const char* many);
std::string counted(std::size_t value, const char* one, const char* many);

/// "A, B, C and 2 more": at most three of the items named.
std::string firstThreeNamed(const std::vector<std::string>& items);

/// The damaged files with why, at most three of them named, after their count with the words
/// `one` or `many` take: "2 source files look damaged: A/01.flac (audio checksum does not
/// match), A/02.flac (stream ends early at 2:31)."
std::string namedDamagedFiles(const std::vector<DamagedFile>& damaged, const char* one, const char* many);
/// namedDamagedFiles of source files.
std::string namedDamagedSources(const std::vector<DamagedFile>& damaged);

/// What a completed check found, in a line: "12 new · 3 modified · 2 to delete · 1.5 GB to
/// write", or that the destination is up to date.
std::string previewNotice(const SyncPreview& preview, const TransferSize& size);

/// "less than a minute left", "about 12 min left", "about 2 h 5 min left".
std::string timeLeftText(std::int64_t seconds);

/// "12 files completed".
std::string filesCompleted(std::int64_t count);

/// How far a synchronization at `stage` has come, as its counter shows it: "120 / 4031 files ·
/// 3.2 GB / 58.0 GB · about 12 min left" up to the verification, with the bytes when there are
/// any to write and the time left while the mirror runs; "4031 files completed" from the
/// verification on; none when no file is expected.
std::optional<std::string> progressCounter(const MirrorProgress& progress, SyncStage stage);

/// The message that asks for a synchronization's confirmation.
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

/// "Check stopped", "Check failed": the outcome's title of a run named `flow`.
std::string stoppedTitle(const std::string& flow);
std::string failedTitle(const std::string& flow);
/// What a completed and verified synchronization of `files` did: "12 files completed and
/// verified".
std::string verifiedDetail(std::int64_t files);
inline constexpr const char* someItemsStillDiffer = "Some items still differ from the source.";

/// "Check was stopped by the user.", by the run's name.
std::string stoppedByUser(const std::string& flow);
/// The last line of a synchronization that was stopped, or failed with `failure`, during its
/// verification (`duringVerification`) or before it.
std::string synchronizationStoppedLine(bool duringVerification);
std::string synchronizationFailedLine(const std::string& failure, bool duringVerification);

/// What the log says of a run whose names list was refused.
std::string storedNamesIgnoredLine(const std::string& run);

} // namespace vellora::RunTexts
