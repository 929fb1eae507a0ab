#pragma once

#include "RsyncOutputReader.h"
#include "RsyncVersionInfo.h"
#include "config/SyncConfiguration.h"
#include "platform/drives/FileSystemType.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellora {

class EmptyTemporaryFolder;

/// What a destination's questions run through: the engine's children, which its stop reaches,
/// and the connection its runs share.
class DestinationRunner {
public:
    virtual ~DestinationRunner() = default;
    /// Runs /usr/bin/ssh to its end: its exit status and output. A stop throws Cancelled.
    virtual std::pair<int, std::string> runSsh(const std::vector<std::string>& arguments) = 0;
    /// As runSsh, for a question the server may never answer (a stale network mount): after the
    /// time limit the run is ended and the answer is none.
    virtual std::optional<std::string> askServer(const std::vector<std::string>& arguments) = 0;
    virtual std::optional<std::string> sharedControlPath() = 0;
    /// The output of an rsync dry run comparing the listed files with their copies by content.
    virtual std::string compareListedFiles(const std::vector<std::string>& paths, const OutputLinesHandler& onOutput)
        = 0;
    /// Whether the index publication, run as a dry run comparing by content, would send a file.
    virtual bool publicationWouldSend() = 0;
    /// Copies the destination's files `paths` into the local folder `toFolder`.
    virtual void fetch(const std::vector<std::string>& paths, const std::string& toFolder) = 0;
    /// Whether the engine's stop was asked for.
    virtual bool isStopped() const = 0;
};

/// Where a synchronization goes, as the engine reaches it: everything that differs between a
/// folder on this computer (or its drive) and a folder on a server is answered here, so neither
/// the engine's operations nor the runs ask which kind of destination they have.
class Destination {
public:
    /// The destination of `configuration`.
    static std::unique_ptr<Destination> of(const SyncConfiguration& configuration);
    virtual ~Destination() = default;

    /// The folder on this computer; none for a server's.
    virtual std::optional<std::filesystem::path> localFolder() const = 0;
    /// Throws SyncEngineError(InvalidRemoteConfiguration) for a server whose account cannot be
    /// reached as the settings give it.
    virtual void validate() const = 0;
    /// Whether the runs of one operation go through one shared connection, which a server's do.
    virtual bool sharesConnections() const = 0;

    /// The rsync at the destination's end, already judged against its minimum; none where rsync
    /// runs on this computer alone.
    virtual std::optional<RsyncVersionInfo> rsyncVersion(DestinationRunner& runner) const = 0;
    /// The bytes free there; none when that cannot be told.
    virtual std::optional<std::int64_t> freeBytes(DestinationRunner& runner) const = 0;
    /// The file system of its folder (or of the nearest existing parent); a name of "" when
    /// nothing tells.
    virtual FileSystemType fileSystem(DestinationRunner& runner) const = 0;
    /// Whether it already holds, byte for byte, the files the index publication copies: each
    /// local file under its name at the top. False whenever that cannot be told.
    virtual bool holdsPublishedFiles(DestinationRunner& runner,
        const std::vector<std::pair<std::filesystem::path, std::string>>& published) const = 0;
    /// Whether it certainly holds no index to remove; false where that is not asked.
    virtual bool certainlyHoldsNoIndex() const = 0;
    /// The mount point of its FUSE drive when nothing tells which drive it is, where nothing may
    /// be deleted; none otherwise.
    virtual std::optional<std::string> unidentifiedDrive() const = 0;
    /// Those of `paths` (relative, as the preview names them) whose copies differ by content from
    /// the files below `sourceFolder`; files without a copy are left out.
    virtual std::vector<std::string> copiesDifferingFrom(DestinationRunner& runner,
        const std::vector<std::string>& paths, const std::filesystem::path& sourceFolder,
        const OutputLinesHandler& onOutput) const = 0;
    /// The folder on this computer where its copies of `paths` are read: its own folder, or
    /// `fetchInto`'s, which its copies are fetched into.
    virtual std::string readableCopies(DestinationRunner& runner, const std::vector<std::string>& paths,
        std::unique_ptr<EmptyTemporaryFolder>& fetchInto) const = 0;
    /// Whether it was a drive that is no longer in place.
    virtual bool wentAway() const = 0;
    /// Whether it certainly has no versions folder, which then needs no listing.
    virtual bool certainlyKeepsNoVersions() const = 0;
    /// Whether the local `folder` is the destination's folder or lies in it.
    virtual bool holdsFolder(const std::filesystem::path& folder) const = 0;
    /// Removes `paths`, each below the folder of the run `run` in the versions folder, never
    /// following a link out of it.
    virtual void removeKeptPaths(
        DestinationRunner& runner, const std::string& run, const std::vector<std::string>& paths) const = 0;
};

} // namespace vellora
