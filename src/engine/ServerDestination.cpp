/*
 * Answers questions about a destination folder on a server by building ssh arguments from the
 * configuration, having the caller's DestinationRunner run them and parsing the text that comes
 * back. Comparing and fetching files goes through the runner's own methods instead. The only state
 * is the configuration; the runner, with its shared control path, comes in with each call. Methods
 * that build ssh arguments here validate the configuration first.
 */
#include "ServerDestination.h"

#include "EngineFolders.h"
#include "FreeSpace.h"
#include "RsyncInvocation.h"
#include "RsyncPreviewParser.h"
#include "RsyncRequirements.h"
#include "RsyncVersionParser.h"
#include "SyncEngineError.h"
#include "platform/text/Text.h"

namespace vellora {

ServerDestination::ServerDestination(const SyncConfiguration& configuration)
    : m_configuration(configuration)
{
}

void ServerDestination::validate() const
{
    RsyncInvocation::validateRemoteConfiguration(m_configuration);
}

std::optional<RsyncVersionInfo> ServerDestination::rsyncVersion(DestinationRunner& runner) const
{
    const DestinationProfile& destination = m_configuration.destination;
    // Comes before validate(), so a missing user or host is reported as an unavailable remote
    // rsync.
    if (!destination.user || !destination.host)
        throw SyncEngineError(SyncEngineError::RemoteRsyncUnavailable{""});
    validate();
    const auto [exitStatus, output]
        = runner.runSsh(RsyncInvocation::remoteVersionCheckArguments(m_configuration, runner.sharedControlPath()));
    // The exit status is judged before the text is parsed, so a failed login reports what ssh
    // printed and not an invalid version.
    if (exitStatus != 0)
        throw SyncEngineError(SyncEngineError::RemoteRsyncUnavailable{trimmed(output)});
    auto info = RsyncVersionParser::parse(output);
    if (!info)
        throw SyncEngineError(SyncEngineError::InvalidRsyncVersion{"remote"});
    // Throws for a version that does not meet the requirements, so a returned optional always
    // holds a value; every failure leaves as an exception.
    RsyncRequirements::validateRequirements(*info, "remote", RsyncRequirements::minimumRemoteVersion);
    return info;
}

std::optional<std::int64_t> ServerDestination::freeBytes(DestinationRunner& runner) const
{
    validate();
    const auto output
        = runner.askServer(RsyncInvocation::remoteFreeSpaceArguments(m_configuration, runner.sharedControlPath()));
    // None covers both a server that gave no answer and df output without a usable figure.
    return output ? FreeSpace::fromDfOutput(*output) : std::nullopt;
}

FileSystemType ServerDestination::fileSystem(DestinationRunner& runner) const
{
    validate();
    // A server that cannot tell, or names only a FUSE layer, is taken to keep Linux attributes.
    if (const auto output
        = runner.askServer(RsyncInvocation::remoteFileSystemArguments(m_configuration, runner.sharedControlPath())))
        return FileSystemType::named(trimmed(*output));
    return FileSystemType::named("");
}

bool ServerDestination::holdsPublishedFiles(
    DestinationRunner& runner, const std::vector<std::pair<std::filesystem::path, std::string>>&) const
{
    // The publication's own run, comparing by content and changing nothing: a file it would send
    // differs. Whatever fails here leaves the index to be removed and published as always.
    try {
        validate();
        return !runner.publicationWouldSend();
    } catch (const SyncEngineError&) {
        // Only a SyncEngineError becomes "not published"; other exceptions pass through.
        return false;
    }
}

std::vector<std::string> ServerDestination::copiesDifferingFrom(DestinationRunner& runner,
    const std::vector<std::string>& paths, const std::filesystem::path&, const OutputLinesHandler& onOutput) const
{
    // Only paths the parser lists as modified count as differing.
    return RsyncPreviewParser::parse(runner.compareListedFiles(paths, onOutput)).modifiedFiles;
}

std::string ServerDestination::readableCopies(DestinationRunner& runner, const std::vector<std::string>& paths,
    std::unique_ptr<EmptyTemporaryFolder>& fetchInto) const
{
    // The decoder runs on this computer.
    fetchInto = std::make_unique<EmptyTemporaryFolder>();
    // The caller's pointer owns the folder before the fetch starts, so it is cleaned up even if
    // the fetch throws. The returned path is good only while fetchInto holds that folder.
    runner.fetch(paths, fetchInto->path());
    return fetchInto->path();
}

void ServerDestination::removeKeptPaths(
    DestinationRunner& runner, const std::string& run, const std::vector<std::string>& paths) const
{
    validate();
    runner.runSsh(RsyncInvocation::keptPathsRemovalArguments(m_configuration, run, paths, runner.sharedControlPath()));
}

} // namespace vellora
