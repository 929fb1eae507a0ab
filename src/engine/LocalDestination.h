/*
 * Declares the destination that is reached through the file system instead of a server. Questions
 * about connections and rsync's version therefore have fixed answers, and the runner is hardly
 * needed: copiesDifferingFrom asks it only whether the run was stopped.
 */
#pragma once

#include "Destination.h"

namespace vellora {

/// A folder on this computer, on its own disk or on a drive.
class LocalDestination : public Destination {
public:
    explicit LocalDestination(const SyncConfiguration& configuration);

    std::optional<std::filesystem::path> localFolder() const override;
    // Nothing is checked at this point; the methods whose answer depends on the folders being in
    // place check them when called.
    void validate() const override { }
    bool sharesConnections() const override { return false; }
    std::optional<RsyncVersionInfo> rsyncVersion(DestinationRunner&) const override { return std::nullopt; }
    std::optional<std::int64_t> freeBytes(DestinationRunner& runner) const override;
    FileSystemType fileSystem(DestinationRunner& runner) const override;
    bool holdsPublishedFiles(DestinationRunner& runner,
        const std::vector<std::pair<std::filesystem::path, std::string>>& published) const override;
    // False leaves it open whether there is an index; only true may be relied on.
    bool certainlyHoldsNoIndex() const override;
    std::optional<std::string> unidentifiedDrive() const override;
    std::vector<std::string> copiesDifferingFrom(DestinationRunner& runner, const std::vector<std::string>& paths,
        const std::filesystem::path& sourceFolder, const OutputLinesHandler& onOutput) const override;
    std::string readableCopies(DestinationRunner& runner, const std::vector<std::string>& paths,
        std::unique_ptr<EmptyTemporaryFolder>& fetchInto) const override;
    bool wentAway() const override;
    bool certainlyKeepsNoVersions() const override;
    bool holdsFolder(const std::filesystem::path& folder) const override;
    void removeKeptPaths(
        DestinationRunner& runner, const std::string& run, const std::vector<std::string>& paths) const override;

private:
    /// The folder as chosen, and as the kernel resolves it now.
    std::filesystem::path chosenFolder() const { return m_configuration.destination.path; }
    std::filesystem::path realFolder() const;

    // A copy, so a change the caller makes to its own configuration later does not reach this
    // object.
    SyncConfiguration m_configuration;
};

} // namespace vellora
