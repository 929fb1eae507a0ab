#pragma once

#include "BundledRsync.h"
#include "ConfirmedDeletions.h"
#include "Destination.h"
#include "EngineFolders.h"
#include "EngineProcessState.h"
#include "KeptVersions.h"
#include "RsyncInvocation.h"
#include "RsyncOutputReader.h"
#include "RsyncOutputState.h"
#include "RsyncRun.h"
#include "RsyncVersionInfo.h"
#include "SharedSshConnection.h"
#include "StoredNameTable.h"
#include "StoredNameView.h"
#include "config/SyncConfiguration.h"
#include "platform/drives/FileSystemType.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace vellora {

/// Runs rsync and ssh for one operation on a fixed configuration. Every operation blocks its
/// calling thread until the child has exited; its stop, asked for from any other thread, ends
/// the running child and every later one with Cancelled.
/// Failures are SyncEngineError, or std::system_error when a child or the invalidation's
/// temporary folder cannot be made.
class SyncEngine : private DestinationRunner {
public:
    /// `rsyncVersionRecord`: the file where the packaged rsync's version is remembered for the
    /// next process (RememberedRsyncVersion.h).
    explicit SyncEngine(SyncConfiguration configuration = SyncConfiguration::defaultConfiguration(),
        std::optional<std::filesystem::path> rsyncExecutable = BundledRsync::executablePath(),
        std::optional<std::filesystem::path> rsyncVersionRecord = std::nullopt, std::stop_token stop = {});
    ~SyncEngine() override;
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    /// Runs `run`: the mirror (its preview or itself), the index invalidation or the index
    /// publication. Lines reach `onOutput` in order as rsync prints them. Returns the whole
    /// output of a preview, and the empty string otherwise. Every run first checks that the
    /// local folders are still in place (SyncConfigurationValidator::ValidationError).
    std::string runRsync(const RsyncRun& run, const OutputLinesHandler& onOutput);

    /// The server's rsync version for a remote destination, already judged against the
    /// server minimum; none for a local destination.
    std::optional<RsyncVersionInfo> validateRemoteRsync();

    /// The bytes free at the destination folder: the local file system's count, or what the
    /// server's "df" says over ssh; none when the server cannot tell.
    std::optional<std::int64_t> destinationFreeBytes();

    /// The file system of the destination folder (or its nearest existing parent), asked once:
    /// the local mount, or what the server's "stat -f" says over ssh. A server that cannot
    /// tell, or names only a FUSE layer, is taken to keep Linux attributes.
    FileSystemType destinationFileSystem();

    /// For a destination that stores some names under look-alikes (FAT, exFAT, NTFS): how this
    /// operation's source goes onto it, planned once with the view the mirror reads; none for a
    /// destination that stores every name as it is. Every rsync run refuses to start while the
    /// plan holds names that cannot be stored (NamesCannotBeStored).
    std::shared_ptr<const StoredNamePlan> storedNamePlan();

    /// The folder the mirror reads: the source, or its view under the stored names.
    std::string mirroredSourceFolder();

    /// What the destination's library.json says when names are stored under look-alikes
    /// (written into the view); the source's own is published otherwise.
    void setStoredIndex(const std::string& contents);

    /// Whether the destination already holds, byte for byte, what the index publication copies:
    /// read here for a local one, asked of a server with a dry run comparing by content; false
    /// whenever that cannot be told.
    bool destinationHoldsPublishedIndex();

    /// Whether a local destination certainly holds no index to remove; false for a server, which
    /// is not asked.
    bool destinationHasNoIndex();

    /// The destination's folder on this computer; none for a server's.
    std::optional<std::filesystem::path> localDestinationFolder() const;

    /// The mount point of the destination's FUSE drive when nothing tells which drive it is,
    /// where nothing may be deleted; none for any other destination.
    std::optional<std::string> unidentifiedDestinationDrive() const;

    /// The destination's copies of some files where this computer reads them: the destination's
    /// own folder, or a temporary folder a server's copies were fetched into, removed with it.
    struct ReadableCopies {
        std::string folder;
        std::unique_ptr<EmptyTemporaryFolder> fetched;
    };
    /// ReadableCopies of the files `paths` (relative, as the preview names them).
    ReadableCopies readableCopies(const std::vector<std::string>& paths);

    /// The packaged rsync's version, not yet judged; read once while the executable stays the
    /// same file. Cannot be stopped.
    RsyncVersionInfo localRsyncVersion() const;

    const SyncConfiguration& configuration() const { return m_configuration; }

    /// What the running rsync (or ssh) has read so far: for a comparison by content, the bytes
    /// of the files it read at the local end; 0 when none runs.
    std::int64_t bytesReadByRunningChild() { return m_processState.bytesReadByRunningChild(); }

    /// How long rsync's output may still come after it exited (2 seconds): its last lines are in
    /// the pipe, but a process it left in another session could hold the pipe open for good.
    void setOutputGraceAfterExit(std::chrono::milliseconds grace) { m_outputGraceAfterExit = grace; }

    /// Whether its stop was asked for.
    bool isStopped() const override { return m_processState.cancellationRequested(); }

    /// Throws SyncEngineError: RsyncTooOld or RsyncMissingIconv.
    static void validateRequirements(
        const RsyncVersionInfo& info, const std::string& location, const RsyncVersion& minimumVersion);

    /// Keeps what this engine's real mirror deletes or replaces in the folder of the run `run`
    /// in the destination's versions folder (KeptVersions).
    /// `record` is written beside them once the mirror kept something (keepRunRecord).
    void keepVersionsAs(std::string run, KeptVersions::Record record)
    {
        m_keptVersionsRun = std::move(run);
        m_keptVersionsRecord = record;
    }
    const std::optional<std::string>& keptVersionsRun() const { return m_keptVersionsRun; }

    /// Has the real mirror leave these paths (relative, as the preview names them) as they are
    /// at the destination: neither copied nor deleted.
    void leaveOutOfMirror(std::vector<std::string> paths) { m_leftOutOfMirror = std::move(paths); }

    /// Has the later dry runs of the mirror compare files by their contents, read on both sides,
    /// rather than by their sizes and times.
    void compareContents() { m_comparesContents = true; }

    /// Copies the files `paths` (relative, as the preview names them) from the source over their
    /// copies at the destination whatever their sizes and times say, keeping what they replace as
    /// the mirror does (keepVersionsAs); lines reach `onOutput`. Nothing runs for no paths.
    void replaceAtDestination(const std::vector<std::string>& paths, const OutputLinesHandler& onOutput);

    /// Those of the files `paths` (as above) whose copies at the destination differ by content;
    /// files without a copy are left out. A server's copies are compared by an rsync dry run,
    /// whose lines reach `onOutput`.
    std::vector<std::string> copiesDifferingFrom(
        const std::vector<std::string>& paths, const OutputLinesHandler& onOutput);

    /// Copies the destination's files `paths` (as above) into the local folder `toFolder`.
    void fetchFromDestination(const std::vector<std::string>& paths, const std::string& toFolder);

    /// Copies the destination's copies of the library's files `paths` (relative, named as the
    /// library names them or as the destination stores them) into the local folder `toFolder`
    /// under their stored names: the library and stored name of each; a file without a copy
    /// there is not fetched.
    std::vector<StoredNamePlan::MappedName> fetchLibraryCopies(
        const std::vector<std::string>& paths, const std::string& toFolder);

    /// The runs kept at the destination, oldest first, their files named as the library named
    /// them; none when it keeps none. A versions folder that is a link throws
    /// KeptVersionsElsewhere.
    std::vector<KeptVersions::Run> keptVersions();
    /// keptVersions with the other names taken in the versions folder.
    KeptVersions::Listing keptVersionsListing();

    /// Removes the folders of `runs` from the versions folder, and nothing else.
    void removeKeptVersions(const std::vector<std::string>& runs);

    /// Copies what the run `run` kept (the `paths` below its folder, or all of it) back into the
    /// local folder `toFolder`, leaving files already there alone unless `overwrite`: the
    /// paths it copies, or would copy in a dry run.
    std::vector<std::string> restoreKeptVersions(const std::string& run, const std::vector<std::string>& paths,
        const std::string& toFolder, bool overwrite, bool dryRun);

    /// Writes into the folder of the run being kept its record and, on a drive that stores names
    /// under look-alikes, the names of what it kept as the library named them, so a restore
    /// gives them back. Only once the mirror kept something, and before the names at the top
    /// are published.
    void keepRunRecord();

    /// Removes `paths`, each below the folder of the run `run`, from what it kept: the system
    /// clean-up, which is not worth keeping.
    void forgetKeptPaths(const std::string& run, const std::vector<std::string>& paths);

    /// Sends the runs to a remote destination through one shared connection, for an operation
    /// of many runs (a check, a synchronization). Without it each run logs in on its own: a
    /// single question would otherwise log in twice, once for the master.
    void shareOneConnection() { m_sharesConnection = true; }

private:
    const std::filesystem::path& requireRsync() const;
    /// Runs rsync with `arguments`, its lines going to `onOutput` as it prints them, as runRsync
    /// describes; the whole output of a dry run.
    std::string runReadingLines(const std::vector<std::string>& arguments, bool dryRun, FileSystemFamily destination,
        const OutputLinesHandler& onOutput, std::optional<std::int64_t> maximumDeletions = std::nullopt,
        const ConfirmedDeletions* confirmedDeletions = nullptr);
    /// Runs rsync over the listed `paths` as `what` says; the whole output of a comparison.
    std::string runOverListedFiles(
        const std::vector<std::string>& paths, RsyncInvocation::ListedFiles what, const OutputLinesHandler& onOutput);
    /// The index publication's run: the source's index, or the view's with its names file.
    std::vector<std::string> publicationArguments(const SyncConfiguration& configuration,
        const std::optional<std::string>& sharedControlPath, FileSystemFamily destination);
    // What the destination's questions run through.
    std::pair<int, std::string> runSsh(const std::vector<std::string>& arguments) override;
    std::optional<std::string> askServer(const std::vector<std::string>& arguments) override;
    std::optional<std::string> sharedControlPath() override;
    std::string compareListedFiles(const std::vector<std::string>& paths, const OutputLinesHandler& onOutput) override;
    bool publicationWouldSend() override;
    void fetch(const std::vector<std::string>& paths, const std::string& toFolder) override;
    /// Runs `executable` to its end: its exit status and output. A stop throws Cancelled.
    std::pair<int, std::string> runToEnd(const std::string& executable, const std::vector<std::string>& arguments);
    /// Throws RsyncFailed for a run that failed, unless only attributes that a drive of the
    /// family `destination` cannot store were refused.
    static void throwUnlessArrived(
        int exitStatus, const RsyncOutputState::Snapshot& output, FileSystemFamily destination);
    /// The destination's names files and the runs' records, as fetched: a names file that is
    /// there but refused is none.
    struct KeptRecords {
        std::optional<StoredNameTable> topNames;
        std::map<std::string, std::optional<StoredNameTable>> runNames;
        std::map<std::string, KeptVersions::Record> runs;
    };
    KeptRecords fetchKeptRecords(const std::vector<std::string>& runs);
    /// The versions folder as listed, its files as stored; a link there throws.
    KeptVersions::Listing keptVersionsFolder();
    /// Gives `runs` their records and marks refused names files: the table that reads each
    /// run's files back into the library's names, for the runs that stored names.
    std::map<std::string, StoredNameTable> readRunRecords(std::vector<KeptVersions::Run>& runs);
    /// restoreKeptVersions for a run that kept names under look-alikes: fetched beside the
    /// files of `toFolder`, then each renamed into place under its name in the library.
    std::vector<std::string> restoreUnderLibraryNames(const std::string& run, const std::vector<std::string>& paths,
        const std::string& toFolder, bool overwrite, bool dryRun, const StoredNameTable& names);
    /// The view of the source under the stored names, once planned; null when names go as they
    /// are or some cannot be stored. It never changes after the plan is made.
    StoredNameView* storedNameView();

    const SyncConfiguration m_configuration;
    const std::optional<std::filesystem::path> m_rsyncExecutable;
    const std::optional<std::filesystem::path> m_rsyncVersionRecord;
    EngineProcessState m_processState;
    std::unique_ptr<Destination> m_destination;
    std::chrono::milliseconds m_outputGraceAfterExit{2000};
    std::mutex m_sharingLock;
    bool m_sharingStarted = false;
    bool m_sharesConnection = false;
    std::unique_ptr<SharedSshConnection> m_sharedConnection;
    std::mutex m_fileSystemLock;
    std::optional<FileSystemType> m_destinationFileSystem;
    std::mutex m_storedNamesLock;
    std::shared_ptr<const StoredNamePlan> m_storedNamePlan;
    std::unique_ptr<StoredNameView> m_storedNameView;
    std::optional<std::string> m_keptVersionsRun;
    KeptVersions::Record m_keptVersionsRecord;
    std::vector<std::string> m_leftOutOfMirror;
    bool m_comparesContents = false;
};

} // namespace vellora
