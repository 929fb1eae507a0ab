/*
 * Declares the destination that lives on a server, whose methods do their work through the
 * DestinationRunner passed to them. The inline overrides give fixed answers without asking the
 * server: there is no local folder, no drive to identify and none that can go away.
 */
#pragma once

#include "Destination.h"

namespace vellora {

/// A folder on a server reached over SSH with the key of the settings.
class ServerDestination : public Destination {
public:
    explicit ServerDestination(const SyncConfiguration& configuration);

    std::optional<std::filesystem::path> localFolder() const override { return std::nullopt; }
    void validate() const override;
    bool sharesConnections() const override { return true; }
    std::optional<RsyncVersionInfo> rsyncVersion(DestinationRunner& runner) const override;
    std::optional<std::int64_t> freeBytes(DestinationRunner& runner) const override;
    FileSystemType fileSystem(DestinationRunner& runner) const override;
    bool holdsPublishedFiles(DestinationRunner& runner,
        const std::vector<std::pair<std::filesystem::path, std::string>>& published) const override;
    // False claims nothing about the server: whether an index is there is not known without asking
    // it.
    bool certainlyHoldsNoIndex() const override { return false; }
    std::optional<std::string> unidentifiedDrive() const override { return std::nullopt; }
    std::vector<std::string> copiesDifferingFrom(DestinationRunner& runner, const std::vector<std::string>& paths,
        const std::filesystem::path& sourceFolder, const OutputLinesHandler& onOutput) const override;
    std::string readableCopies(DestinationRunner& runner, const std::vector<std::string>& paths,
        std::unique_ptr<EmptyTemporaryFolder>& fetchInto) const override;
    bool wentAway() const override { return false; }
    // Likewise no claim that versions exist, just that their absence is not certain.
    bool certainlyKeepsNoVersions() const override { return false; }
    bool holdsFolder(const std::filesystem::path&) const override { return false; }
    void removeKeptPaths(
        DestinationRunner& runner, const std::string& run, const std::vector<std::string>& paths) const override;

private:
    // A copy, so the object does not depend on the lifetime of the configuration it was built
    // from.
    SyncConfiguration m_configuration;
};

} // namespace vellora
