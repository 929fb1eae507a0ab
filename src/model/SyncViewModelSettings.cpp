// Settings shared with the other processes of the application: every change is a read-modify-
// write under the settings folder's lock, and changes made elsewhere reach the model.
#include "SyncViewModel.h"
#include "config/SettingsUpdate.h"

#include <QFileSystemWatcher>

namespace vellora {

template <typename Store, typename Value>
SettingsSave SyncViewModel::updateStored(
    const Store& store, Value& value, Field field, const std::function<void(Value&)>& change)
{
    auto [result, stored] = updateSettings(store, change);
    assign(value, std::move(stored), field);
    return result;
}

SettingsSave SyncViewModel::updateConfiguration(const std::function<void(SyncConfiguration&)>& change)
{
    return updateStored(m_services.configurationStore, m_configuration, Field::configuration, change);
}

SettingsSave SyncViewModel::updateRemoteDestinations(
    const std::function<void(std::vector<DestinationProfile>&)>& change)
{
    return updateStored(m_services.remoteDestinationStore, m_remoteDestinations, Field::remoteDestinations, change);
}

DestinationHistory SyncViewModel::destinationHistory() const
{
    const auto found = m_syncHistory.find(historyKey(m_configuration.destination));
    return found == m_syncHistory.end() ? DestinationHistory{} : found->second;
}

bool SyncViewModel::reportSave(const SettingsSave& result)
{
    if (result.damagedFileKept)
        setErrorMessage("Saved settings that could not be read were kept as " + result.damagedFileKept->string()
            + ", and replaced.");
    if (!result.saved)
        setErrorMessage("The change could not be saved: the settings folder "
            + m_services.configurationStore.userDefaults().folder().string()
            + " cannot be written. It holds only until Vellora Sync closes.");
    return result.saved;
}

void SyncViewModel::watchSettings()
{
    const SettingsStore& settings = m_services.configurationStore.userDefaults();
    if (!settings.makeFolder())
        return;
    auto* watcher = new QFileSystemWatcher(this);
    // Files are replaced by renaming, which changes the folder, not the file watched.
    if (!watcher->addPath(QString::fromStdString(settings.folder().string())))
        return;
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &SyncViewModel::settingsDidChange);
}

void SyncViewModel::settingsDidChange()
{
    SyncConfiguration stored = m_services.configurationStore.load();
    assign(m_remoteDestinations, m_services.remoteDestinationStore.load(), Field::remoteDestinations);
    assign(m_syncHistory, m_services.syncHistoryStore.load(), Field::syncHistory);
    if (stored == m_configuration)
        return;
    const bool destinationChanged = stored.destination.id != m_configuration.destination.id;
    assign(m_configuration, std::move(stored), Field::configuration);
    if (destinationChanged)
        resetRemoteRsyncStatus();
    // A run goes on with the folders it started with; a check it made no longer describes them.
    if (!isBusy()) {
        resetCheckResults();
        return;
    }
    const auto afterRun = [this] {
        if (hasChecked() && m_syncPhase == SyncOperationPhase::idle)
            resetCheckResults();
    };
    connect(this, &SyncViewModel::operationFinished, this, afterRun, Qt::SingleShotConnection);
}

} // namespace vellora
