#pragma once

#include "config/SyncConfiguration.h"
#include "platform/drives/FileSystemType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The arguments of every rsync and ssh run. Every run to a remote destination goes through the
// shared SSH connection whose socket is at `sharedControlPath` when one is given
// (SharedSshConnection). Every run copies only what the destination's file system
// (`destination`) can hold, and compares times as finely as it keeps them.
namespace vellora::RsyncInvocation {

/// On a drive that stores some names under look-alikes, the list of them, at the top of the
/// destination beside the index and, like it, never touched by the mirror.
inline constexpr const char* storedNamesFileName = ".vellora-sync-names.json";

/// rsync's exit status when some files or attributes were not transferred, or a folder it was
/// to read is missing.
inline constexpr int partialTransferExitStatus = 23;

/// Checks a remote destination as the settings' validation does; a local one always passes.
/// Throws SyncEngineError(InvalidRemoteConfiguration) with the validation's message.
void validateRemoteConfiguration(const SyncConfiguration& configuration);

/// How a mirror runs, beside its folders.
struct MirrorOptions {
    /// A dry run (a preview, a verification) changes nothing and keeps nothing.
    bool dryRun = false;
    /// A real run deletes at most this many files and folders when given.
    std::optional<std::int64_t> maximumDeletions;
    std::optional<std::string> sharedControlPath;
    FileSystemFamily destination = FileSystemFamily::keepsLinuxAttributes;
    /// A real run moves what it deletes or replaces into this run's versions folder when given.
    std::optional<std::string> keptVersionsRun;
    /// Paths (relative to the source) left as they are at the destination.
    std::vector<std::string> leftOut;
};

/// The mirror of the source into the destination, as `options` say. For a drive that stores
/// names under look-alikes, the source given is a view of it under the stored names whose links
/// into the source are copied as what they point at. Throws SSHInvocation::ValidationError when
/// a remote target cannot be built.
std::vector<std::string> mirrorArguments(const SyncConfiguration& configuration, const MirrorOptions& options);

/// What a run over listed files does: compare them with their copies by content, as a dry run,
/// or copy them over their copies whatever their sizes and times say.
enum class ListedFiles { compareContents, replace };

/// Runs over the files listed in `listFile` (paths relative to the source, each ended by a NUL)
/// and their copies at the destination, as `what` says; a replacement moves what it replaces into
/// the versions folder of `keptVersionsRun` when given.
std::vector<std::string> listedFilesArguments(const SyncConfiguration& configuration, const std::string& listFile,
    ListedFiles what, const std::optional<std::string>& sharedControlPath = std::nullopt,
    FileSystemFamily destination = FileSystemFamily::keepsLinuxAttributes,
    const std::optional<std::string>& keptVersionsRun = std::nullopt);

/// Copies the destination's files listed in `listFile` (as for replacementArguments) into the
/// local folder `toFolder`, at their places; a file without a copy there is left out.
std::vector<std::string> destinationFetchArguments(const SyncConfiguration& configuration, const std::string& listFile,
    const std::string& toFolder, const std::optional<std::string>& sharedControlPath = std::nullopt);

/// The filter pattern that matches the path `relative` (below the top of a transfer) and nothing
/// else, whatever wildcard characters its names hold.
std::string exactPathPattern(const std::string& relative);

/// Lists the destination's versions folder itself and every file kept in it ("rsync --list-only").
std::vector<std::string> keptVersionsListArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath = std::nullopt);

/// Copies what the run `run` kept back into the local folder `toFolder`: the paths given (files
/// or folders below the run's folder, kept at their place in the library), or all of it. A
/// file already there is left alone unless `overwrite`.
std::vector<std::string> restoreArguments(const SyncConfiguration& configuration, const std::string& run,
    const std::vector<std::string>& paths, const std::string& toFolder, bool overwrite, bool dryRun,
    const std::optional<std::string>& sharedControlPath = std::nullopt);

/// Copies the destination's names files into the local folder `toFolder`, at their places: the
/// one at the top, and the names files and records of the kept `runs` in the versions folder.
std::vector<std::string> runRecordsFetchArguments(const SyncConfiguration& configuration, const std::string& toFolder,
    const std::vector<std::string>& runs, const std::optional<std::string>& sharedControlPath = std::nullopt);

/// Copies the local `files` (its names file, its record) into the folder of the run `run`.
std::vector<std::string> keptRunFilesArguments(const SyncConfiguration& configuration, const std::string& run,
    const std::vector<std::string>& files, const std::optional<std::string>& sharedControlPath = std::nullopt);

/// The arguments of /usr/bin/ssh that remove `paths` from the folder of the run `run` in the
/// destination's versions folder, each quoted for the server's shell.
std::vector<std::string> keptPathsRemovalArguments(const SyncConfiguration& configuration, const std::string& run,
    const std::vector<std::string>& paths, const std::optional<std::string>& sharedControlPath = std::nullopt);

/// Mirrors the empty folder `emptyFolder` into the versions folder with only the folders of
/// `runs` included: removes those runs and nothing else.
std::vector<std::string> keptVersionsRemovalArguments(const SyncConfiguration& configuration,
    const std::string& emptyFolder, const std::vector<std::string>& runs,
    const std::optional<std::string>& sharedControlPath = std::nullopt);

/// Finder and volume clutter (".DS_Store", "._*", ".Spotlight-V100", ".Trashes"): never
/// mirrored, and removed from the destination as system clean-up.
bool isSystemClutter(std::string_view name);

/// The source's top-level library.json, or a temporary file a write of it left behind: the
/// mirror never carries either.
bool isTopLevelIndexFile(const std::string& name);

/// Whether the mirror leaves the entry `name` of the source out: clutter anywhere; at the top
/// (`atTop`), the index, the kept versions and, for a destination that stores names under
/// look-alikes, their list.
bool isLeftOutOfTheMirror(
    const std::string& name, bool atTop, FileSystemFamily destination = FileSystemFamily::keepsLinuxAttributes);

/// Mirrors the empty folder `emptyFolder` with only the top-level index included: removes the
/// destination's library.json and nothing else.
std::vector<std::string> indexInvalidationArguments(const SyncConfiguration& configuration,
    const std::string& emptyFolder, const std::optional<std::string>& sharedControlPath = std::nullopt,
    FileSystemFamily destination = FileSystemFamily::keepsLinuxAttributes);

/// What a destination that stores names under look-alikes gets published instead of the
/// source's library.json: the index naming the stored paths, and the list of stored names.
struct StoredNameFiles {
    std::string index;
    std::string names;
};

/// Copies the source's library.json, or the stored names' files when given, to the top of the
/// destination.
std::vector<std::string> indexPublicationArguments(const SyncConfiguration& configuration,
    const std::optional<std::string>& sharedControlPath = std::nullopt,
    FileSystemFamily destination = FileSystemFamily::keepsLinuxAttributes,
    const std::optional<StoredNameFiles>& storedNameFiles = std::nullopt);

/// The arguments of /usr/bin/ssh that start the master of the shared connection whose socket is
/// at `controlPath`, running no command.
std::vector<std::string> sharedConnectionMasterArguments(
    const SyncConfiguration& configuration, const std::string& controlPath);

/// The arguments of /usr/bin/ssh that run "rsync --version" on the destination's server.
std::vector<std::string> remoteVersionCheckArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath = std::nullopt);

/// The arguments of /usr/bin/ssh that ask the server how much space is free at the destination
/// folder ("df -Pk", the folder quoted for the server's shell).
std::vector<std::string> remoteFreeSpaceArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath = std::nullopt);

/// The arguments of /usr/bin/ssh that ask the server which file system holds the destination
/// folder, or its nearest existing parent ("stat -f -c %T").
std::vector<std::string> remoteFileSystemArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath = std::nullopt);

} // namespace vellora::RsyncInvocation
