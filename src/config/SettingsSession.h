#pragma once

#include "DriveRelocation.h"
#include "RemoteDestinationStore.h"
#include "SettingsSave.h"
#include "SyncConfiguration.h"
#include "SyncConfigurationStore.h"
#include "SyncConfigurationValidator.h"
#include "SyncHistory.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

/// Where the user's settings are kept, side by side in one folder.
struct SettingsStores {
    SyncConfigurationStore configuration;
    RemoteDestinationStore remoteDestinations;
    SyncHistoryStore history;
};

/// The user's settings as a front end holds them (the window's model, a command): each change
/// is a read-modify-write of what is stored now, under the settings lock that the application's
/// other processes take too. A change that could not be saved holds in this session all the
/// same, and its save says so.
class SettingsSession {
public:
    explicit SettingsSession(SettingsStores stores);

    const SettingsStores& stores() const { return m_stores; }
    const SyncConfiguration& configuration() const { return m_configuration; }
    const std::vector<DestinationProfile>& remoteDestinations() const { return m_remoteDestinations; }
    const SyncHistory& history() const { return m_history; }
    /// What is known of the synchronizations of the current destination.
    DestinationHistory destinationHistory() const;

    /// Reads again what is stored, which another process may have changed.
    void reload();
    /// Takes the history a run saved.
    void takeHistory(SyncHistory history) { m_history = std::move(history); }

    SettingsSave updateConfiguration(const std::function<void(SyncConfiguration&)>& change);
    SettingsSave updateRemoteDestinations(const std::function<void(std::vector<DestinationProfile>&)>& change);

    // The user's choices.
    /// The folder (a trailing "/" added) as the source, with the drive it is on.
    SettingsSave chooseSource(const std::string& folder);
    /// The folder (a trailing "/" added) as a new local destination, with the drive it is on.
    SettingsSave chooseLocalDestination(const std::string& folder);
    SettingsSave selectDestination(const DestinationProfile& profile);
    /// Saves the remote `profile` among the remote locations, and chooses it.
    SettingsSave saveRemoteDestination(const DestinationProfile& profile);
    /// Removes a saved remote location; when it is the current destination, the placeholder
    /// takes its place.
    SettingsSave removeRemoteDestination(const Uuid& id);
    /// Applies `change` to a setting of the current destination, saved where the destination is
    /// kept: the remote locations, or the configuration.
    SettingsSave changeDestinationSetting(const std::function<void(DestinationProfile&)>& change);

    /// The drive of the local destination, else of the source, when it is mounted at another
    /// place than where its folder was chosen.
    std::optional<DriveRelocation> driveRelocation() const;
    /// Takes the folder of `relocation` at its drive's new place, unless another folder was
    /// chosen meanwhile.
    SettingsSave followDrive(const DriveRelocation& relocation);
    /// Records the drive of a folder that has none, or whose record lacks the UUID or label the
    /// drive has now, onto the folders as they are now; whether it changed the configuration.
    bool rememberVolumes();

    /// Why a run of the configuration cannot start (a folder missing, a drive mounted elsewhere,
    /// a server's account unusable); none when it can. The folders' drives are remembered first.
    std::optional<std::string> runRefusal(const SyncConfigurationValidator& validator);

    /// What the user is told of `save`: a settings file kept aside, or a folder that cannot be
    /// written; none for a clean save.
    std::optional<std::string> problemOf(const SettingsSave& save) const;

private:
    SettingsStores m_stores;
    SyncConfiguration m_configuration;
    std::vector<DestinationProfile> m_remoteDestinations;
    SyncHistory m_history;
};

} // namespace vellora
