/*
 * Runs rsync and ssh for one configuration and turns their exit status and output into results or
 * exceptions. An rsync run first checks the destination and the folders, then settles the file
 * system, the stored names and the shared connection, and only then builds its arguments and reads
 * the output on its way. The file system, the name plan with its view, and the shared connection
 * are worked out on first need and kept in the engine, each under a lock. What depends on the kind
 * of destination is passed on to m_destination, which often gets the engine itself to run its
 * commands with.
 */
#include "SyncEngine.h"

#include "EngineFolders.h"
#include "RememberedRsyncVersion.h"
#include "RsyncInvocation.h"
#include "RsyncItem.h"
#include "RsyncRequirements.h"
#include "RsyncVersionParser.h"
#include "StoredNames.h"
#include "SyncEngineError.h"
#include "config/DestinationTitle.h"
#include "config/SSHInvocation.h"
#include "config/SyncConfigurationValidator.h"
#include "library/LocalLibraryManifest.h"
#include "platform/Cancelled.h"
#include "platform/desktop/ProgramFolder.h"
#include "platform/files/FileContents.h"
#include "platform/text/Text.h"

#include <csignal>
#include <sstream>

namespace vellora {

namespace {

/// rsync's exit status when --max-delete held deletions back.
constexpr int kDeletionLimitReached = 25;

/// As long as rsync waits for a silent server (--timeout=30): a stale network mount may never
/// answer a question about the destination.
constexpr std::chrono::seconds kServerAnswerLimit{30};

/// The first deletion of a real mirror that its check did not show; written by the reader
/// thread, taken by the running one.
class UnconfirmedDeletion {
public:
    /// Whether `path` is the first.
    bool note(const std::string& path)
    {
        // The check and the assignment share one lock, so of several deletions only the first is
        // kept and only its caller gets true.
        const std::lock_guard guard(m_lock);
        if (m_path)
            return false;
        m_path = path;
        return true;
    }
    std::optional<std::string> take()
    {
        const std::lock_guard guard(m_lock);
        // The exchange leaves the slot empty, so a path is handed out once.
        return std::exchange(m_path, std::nullopt);
    }

private:
    std::mutex m_lock;
    std::optional<std::string> m_path;
};

/// Passes the lines on, and ends the run at the first deletion the check did not show.
OutputLinesHandler stoppingAtUnconfirmedDeletions(const ConfirmedDeletions& confirmed, UnconfirmedDeletion& unconfirmed,
    EngineProcessState& process, const OutputLinesHandler& onOutput)
{
    // Everything is captured by reference: the confirmed set, the slot, the process state and the
    // handler must all outlive the reader that calls this.
    return [&confirmed, &unconfirmed, &process, &onOutput](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            const auto item = RsyncItem::read(line, RsyncItem::Format::completed);
            // rsync made this deletion before it said so; it makes no other.
            if (item && item->kind() == RsyncItem::Kind::deletion && !confirmed.contains(std::string(item->path))
                && unconfirmed.note(std::string(item->path)))
                process.terminateRunning();
        }
        // Lines are passed on even when the run has just been ended, so the caller still sees the
        // deletion that caused it.
        onOutput(lines);
    };
}

} // namespace

// The destination is made from the member, as the parameter has been moved from by then.
SyncEngine::SyncEngine(SyncConfiguration configuration, std::optional<std::filesystem::path> rsyncExecutable,
    std::optional<std::filesystem::path> rsyncVersionRecord, std::stop_token stop)
    : m_configuration(std::move(configuration))
    , m_rsyncExecutable(std::move(rsyncExecutable))
    , m_rsyncVersionRecord(std::move(rsyncVersionRecord))
    , m_processState(std::move(stop))
    , m_destination(Destination::of(m_configuration))
{
}

SyncEngine::~SyncEngine() = default;

// Looks at the file on every call, so an rsync that was removed after the engine was made is
// reported as not found, just like one that was never given.
const std::filesystem::path& SyncEngine::requireRsync() const
{
    if (!m_rsyncExecutable || !isExecutableFile(*m_rsyncExecutable))
        throw SyncEngineError(SyncEngineError::RsyncNotFound{});
    return *m_rsyncExecutable;
}

std::string SyncEngine::runRsync(const RsyncRun& run, const OutputLinesHandler& onOutput)
{
    m_destination->validate();
    requireRsync();
    // Drives come and go between runs: each run finds its folders where they were chosen.
    SyncConfigurationValidator().validateFoldersInPlace(m_configuration);
    // Works on a local copy, so that putting the view in place of the source further down leaves
    // m_configuration as it is.
    SyncConfiguration configuration = withRealFolderPaths(m_configuration);
    const FileSystemFamily destination = destinationFileSystem().family();
    // A single refusal stops every kind of run here, before rsync is started; a null plan means
    // the destination needs no look-alikes.
    if (const auto plan = storedNamePlan(); plan && !plan->refusals.empty())
        throw NamesCannotBeStored(*plan);
    const StoredNameView* view = storedNameView();
    const auto shared = sharedControlPath();

    const bool dryRun = run.isDryRun();
    // Declared outside the switch so that the empty folder still exists when rsync reads it, at
    // the end of the method.
    std::optional<EmptyTemporaryFolder> emptyFolder;
    std::vector<std::string> arguments;
    switch (run.kind) {
    case RsyncRun::Kind::indexInvalidation:
        emptyFolder.emplace();
        arguments
            = RsyncInvocation::indexInvalidationArguments(configuration, emptyFolder->path(), shared, destination);
        break;
    case RsyncRun::Kind::indexPublication:
        arguments = publicationArguments(configuration, shared, destination);
        break;
    case RsyncRun::Kind::preview:
    case RsyncRun::Kind::mirror:
        // Only the preview and the mirror read the source through the view; the publication gets
        // the view's files by publicationArguments(), and the invalidation sends an empty folder.
        if (view)
            configuration.sourcePath = view->folder();
        // The left-out list goes only to a real mirror; a preview is given an empty one.
        arguments = RsyncInvocation::mirrorArguments(configuration,
            {.dryRun = dryRun,
                .maximumDeletions = run.maximumDeletions,
                .sharedControlPath = shared,
                .destination = destination,
                .keptVersionsRun = m_keptVersionsRun,
                .leftOut = dryRun ? std::vector<std::string>{} : m_leftOutOfMirror});
        // --checksum makes rsync compare contents instead of size and time. It is added to
        // previews only, as reading every file on both sides is slow.
        if (dryRun && m_comparesContents)
            arguments.insert(arguments.begin(), "--checksum");
        break;
    }
    // The deletion limit is passed along a second time, beside the arguments, so that the exit
    // status for a reached limit can be told from other failures.
    return runReadingLines(
        arguments, dryRun, destination, onOutput, run.maximumDeletions, run.confirmedDeletions.get());
}

std::string SyncEngine::runReadingLines(const std::vector<std::string>& arguments, bool dryRun,
    FileSystemFamily destination, const OutputLinesHandler& onOutput, std::optional<std::int64_t> maximumDeletions,
    const ConfirmedDeletions* confirmedDeletions)
{
    const auto& rsync = requireRsync();
    RsyncOutputState output(dryRun);
    RegisteredChild child = m_processState.launch(rsync.string(), arguments);
    // Declared before the reader, and so destroyed after it, because the reader's handler holds a
    // reference to it.
    UnconfirmedDeletion unconfirmed;
    RsyncOutputReader reader(child.process().outputDescriptor(), output,
        confirmedDeletions ? stoppingAtUnconfirmedDeletions(*confirmedDeletions, unconfirmed, m_processState, onOutput)
                           : onOutput,
        [this] { return m_processState.cancellationRequested(); });
    // The reader empties the pipe in the meantime; without it rsync would block on a full pipe and
    // never exit.
    const int exitStatus = child.awaitExit();

    // Cancellation comes before any look at the exit status, since a run that was ended reports a
    // failure of its own. It is asked again after the remaining output is read, as it can arrive
    // during that wait.
    if (m_processState.cancellationRequested()) {
        reader.abandon();
        throw Cancelled();
    }
    reader.finishReading(m_outputGraceAfterExit);
    if (m_processState.cancellationRequested())
        throw Cancelled();
    auto snapshot = output.finish();
    // A last line without a line break has not been passed on yet, so it is handed over here.
    if (snapshot.trailingLine)
        onOutput({*snapshot.trailingLine});
    // Goes before the status checks: the run was terminated because of this deletion, and its exit
    // status would otherwise be reported as an rsync failure.
    if (auto path = unconfirmed.take())
        throw SyncEngineError(SyncEngineError::SourceChangedSinceCheck{{std::move(*path)}});
    // Here rsync itself held the deletions back, so there is no path to name. Without a limit set
    // by the caller the status is treated like any other.
    if (exitStatus == kDeletionLimitReached && maximumDeletions)
        throw SyncEngineError(SyncEngineError::SourceChangedSinceCheck{});
    // Whatever rsync made of a drive pulled from under it (missing files, failed writes), that is
    // what happened.
    if (exitStatus != 0 && !dryRun && m_destination->wentAway())
        throw SyncEngineError(SyncEngineError::DestinationRemoved{spaceOwnerName(m_configuration.destination)});
    throwUnlessArrived(exitStatus, snapshot, destination);
    return std::move(snapshot.completeOutput);
}

// Forgives one case only: a partial transfer to a file system without Linux attributes, where the
// output complained of nothing but attributes. With status 0 nothing is thrown, and any other
// status throws with the recent output as the reason.
void SyncEngine::throwUnlessArrived(
    int exitStatus, const RsyncOutputState::Snapshot& output, FileSystemFamily destination)
{
    // FAT, exFAT and NTFS drivers refuse permissions that rsync sets on every new file even
    // when asked to keep none; the files themselves arrived.
    const bool onlyAttributesRefused = exitStatus == RsyncInvocation::partialTransferExitStatus
        && destination != FileSystemFamily::keepsLinuxAttributes && output.complainedOnlyOfUnstorableAttributes;
    if (exitStatus != 0 && !onlyAttributesRefused)
        throw SyncEngineError(SyncEngineError::RsyncFailed{exitStatus, trimmed(output.recentOutput)});
}

std::optional<RsyncVersionInfo> SyncEngine::validateRemoteRsync()
{
    return m_destination->rsyncVersion(*this);
}

std::optional<std::int64_t> SyncEngine::destinationFreeBytes()
{
    return m_destination->freeBytes(*this);
}

FileSystemType SyncEngine::destinationFileSystem()
{
    // The lock is held while the destination is asked, so callers that come together wait for one
    // answer. If asking throws, nothing is kept and the next call asks again.
    const std::lock_guard guard(m_fileSystemLock);
    if (!m_destinationFileSystem)
        m_destinationFileSystem = m_destination->fileSystem(*this);
    return *m_destinationFileSystem;
}

std::shared_ptr<const StoredNamePlan> SyncEngine::storedNamePlan()
{
    // Fetched before m_storedNamesLock is taken, so that this lock is not held while the
    // destination is asked.
    const FileSystemType fileSystem = destinationFileSystem();
    const std::lock_guard guard(m_storedNamesLock);
    // Returns the kept plan, or null when the file system needs no mapping. The source is walked
    // once per engine, so later changes to its names do not alter the plan.
    if (m_storedNamePlan || !StoredNames::mapsNames(fileSystem.family()))
        return m_storedNamePlan;
    const std::string source = withRealFolderPaths(m_configuration).sourcePath;
    auto plan = std::make_shared<const StoredNamePlan>(StoredNamePlan::of(source, fileSystem));
    // Planned only with its view: a later run must never mirror the source's own names instead.
    if (plan->refusals.empty())
        m_storedNameView = std::make_unique<StoredNameView>(source, *plan);
    m_storedNamePlan = std::move(plan);
    return m_storedNamePlan;
}

StoredNameView* SyncEngine::storedNameView()
{
    // Called for its effect, and before the lock, because storedNamePlan() takes the same lock.
    // The result is null when names are not mapped or some were refused; the engine stays the
    // owner.
    storedNamePlan();
    const std::lock_guard guard(m_storedNamesLock);
    return m_storedNameView.get();
}

std::string SyncEngine::mirroredSourceFolder()
{
    // With a view the folder ends with "/"; without one the path is returned just as the
    // configuration has it.
    const StoredNameView* view = storedNameView();
    return view ? view->folder() : m_configuration.sourcePath;
}

void SyncEngine::setStoredIndex(const std::string& contents)
{
    // Without a view the contents are dropped, and the publication works from the configured
    // source.
    if (StoredNameView* view = storedNameView())
        view->writeIndex(contents);
}

std::vector<std::string> SyncEngine::publicationArguments(const SyncConfiguration& configuration,
    const std::optional<std::string>& sharedControlPath, FileSystemFamily destination)
{
    // Stays empty without a view, and the arguments then rest on the configuration alone.
    std::optional<RsyncInvocation::StoredNameFiles> files;
    if (const StoredNameView* view = storedNameView())
        files = RsyncInvocation::StoredNameFiles{.index = view->publishedIndex(), .names = view->namesFile()};
    return RsyncInvocation::indexPublicationArguments(configuration, sharedControlPath, destination, files);
}

bool SyncEngine::destinationHoldsPublishedIndex()
{
    // Pairs each local file with its name at the destination. With a view the names file has to
    // match as well, not only the index.
    std::vector<std::pair<std::filesystem::path, std::string>> published;
    if (const StoredNameView* view = storedNameView())
        published = {{view->publishedIndex(), LocalLibraryManifest::fileName},
            {view->namesFile(), RsyncInvocation::storedNamesFileName}};
    else
        published
            = {{std::filesystem::path(withRealFolderPaths(m_configuration).sourcePath) / LocalLibraryManifest::fileName,
                LocalLibraryManifest::fileName}};
    return m_destination->holdsPublishedFiles(*this, published);
}

bool SyncEngine::destinationHasNoIndex()
{
    return m_destination->certainlyHoldsNoIndex();
}

bool SyncEngine::publicationWouldSend()
{
    const SyncConfiguration configuration = withRealFolderPaths(m_configuration);
    const FileSystemFamily destination = destinationFileSystem().family();
    std::vector<std::string> arguments = publicationArguments(configuration, sharedControlPath(), destination);
    // Turns the publication's own arguments into a question: nothing is written, and contents are
    // compared, so an index with a new time but the same bytes does not count by its time alone.
    arguments.insert(arguments.begin(), {"--dry-run", "--checksum"});
    const std::string output = runReadingLines(arguments, true, destination, [](const auto&) {});
    std::istringstream lines(output);
    // One item that carries content is enough for true; items that change only attributes are
    // passed over.
    for (std::string line; std::getline(lines, line);)
        if (const auto item = RsyncItem::read(line, RsyncItem::Format::completed); item && item->transfersContent())
            return true;
    return false;
}

std::optional<std::string> SyncEngine::sharedControlPath()
{
    if (!m_destination->sharesConnections() || !m_sharesConnection)
        return std::nullopt;
    const std::lock_guard guard(m_sharingLock);
    // The first run connects on its own while the master connects beside it: it never waits for
    // the master, nor waits twice for a server that does not answer. A master that ended during
    // a long pause (a library scan) is started again the same way.
    if (!m_sharingStarted || (m_sharedConnection && m_sharedConnection->hasExpired())) {
        // The first call returns no path and a later one waits for the master. If that wait fails
        // the connection is dropped while m_sharingStarted stays true, so later runs connect on
        // their own and no new master is tried.
        m_sharingStarted = true;
        // Released on its own line because an assignment would start the new master first and let
        // go of the old one only afterwards.
        m_sharedConnection.reset();
        m_sharedConnection = SharedSshConnection::start(m_configuration);
        return std::nullopt;
    }
    if (m_sharedConnection
        && !m_sharedConnection->awaitReady([this] { return m_processState.cancellationRequested(); }))
        m_sharedConnection.reset();
    return m_sharedConnection ? std::optional(m_sharedConnection->controlPath()) : std::nullopt;
}

std::pair<int, std::string> SyncEngine::runSsh(const std::vector<std::string>& arguments)
{
    return runToEnd(SSHInvocation::executablePath, arguments);
}

std::pair<int, std::string> SyncEngine::runToEnd(
    const std::string& executable, const std::vector<std::string>& arguments)
{
    RegisteredChild child = m_processState.launch(executable, arguments);
    // Read to the end before waiting for the exit, or a child with much output would block on a
    // full pipe. There is no time limit here, and a failing status is returned to the caller, not
    // thrown.
    std::string output = decodedOutput(child.process().readOutputToEnd());
    const int exitStatus = child.awaitExit();
    if (m_processState.cancellationRequested())
        throw Cancelled();
    return {exitStatus, std::move(output)};
}

// Like runToEnd(), but with a deadline. No answer in time and a failing exit status both give
// nullopt, so the caller cannot tell them apart; only cancellation throws.
std::optional<std::string> SyncEngine::askServer(const std::vector<std::string>& arguments)
{
    RegisteredChild child = m_processState.launch(SSHInvocation::executablePath, arguments);
    const auto output = child.process().readOutputToEnd(std::chrono::steady_clock::now() + kServerAnswerLimit);
    // Kills the whole process group, so that the wait for the exit below does not last as long as
    // the silent server does.
    if (!output)
        ChildProcess::signalGroup(child.process().pid(), SIGKILL);
    const int exitStatus = child.awaitExit();
    if (m_processState.cancellationRequested())
        throw Cancelled();
    if (!output || exitStatus != 0)
        return std::nullopt;
    return decodedOutput(*output);
}

std::optional<std::filesystem::path> SyncEngine::localDestinationFolder() const
{
    return m_destination->localFolder();
}

std::optional<std::string> SyncEngine::unidentifiedDestinationDrive() const
{
    return m_destination->unidentifiedDrive();
}

SyncEngine::ReadableCopies SyncEngine::readableCopies(const std::vector<std::string>& paths)
{
    ReadableCopies copies;
    // The destination returns the folder and fills copies.fetched by reference, so both travel
    // back together.
    copies.folder = m_destination->readableCopies(*this, paths, copies.fetched);
    return copies;
}

RsyncVersionInfo SyncEngine::localRsyncVersion() const
{
    const auto& rsync = requireRsync();
    return rememberedRsyncVersion(
        rsync,
        [&] {
            ChildProcess child = ChildProcess::start(rsync.string(), {"--version"});
            const std::string output = decodedOutput(child.readOutputToEnd());
            // The output is read before the child is reaped. A failing status counts as no usable
            // rsync, while output that cannot be parsed is reported as an invalid version.
            if (child.reap() != 0)
                throw SyncEngineError(SyncEngineError::RsyncNotFound{});
            const auto info = RsyncVersionParser::parse(output);
            if (!info)
                throw SyncEngineError(SyncEngineError::InvalidRsyncVersion{"local"});
            return *info;
        },
        m_rsyncVersionRecord);
}

void SyncEngine::validateRequirements(
    const RsyncVersionInfo& info, const std::string& location, const RsyncVersion& minimumVersion)
{
    RsyncRequirements::validateRequirements(info, location, minimumVersion);
}

} // namespace vellora
