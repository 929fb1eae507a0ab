// Settings shared with the other processes of the application: every change is a read-modify-
// write under the settings folder's lock (SettingsSession), and changes made elsewhere reach
// the model.
#include "SyncViewModel.h"

#include <QFileSystemWatcher>

namespace vellora {

SettingsSave SyncViewModel::changeSettings(const std::function<SettingsSave(SettingsSession&)>& change)
{
    const SyncConfiguration configuration = m_settings.configuration();
    const std::vector<DestinationProfile> remoteDestinations = m_settings.remoteDestinations();
    const SyncHistory history = m_settings.history();
    const SettingsSave save = change(m_settings);
    if (m_settings.remoteDestinations() != remoteDestinations)
        emit fieldChanged(Field::remoteDestinations);
    if (m_settings.history() != history)
        emit fieldChanged(Field::syncHistory);
    if (m_settings.configuration() != configuration)
        emit fieldChanged(Field::configuration);
    return save;
}

bool SyncViewModel::reportSave(const SettingsSave& result)
{
    if (const auto problem = m_settings.problemOf(result))
        setErrorMessage(problem);
    return result.saved;
}

void SyncViewModel::watchSettings()
{
    const SettingsStore& settings = m_services.configurationStore.settings();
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
    const SyncConfiguration before = configuration();
    changeSettings([](SettingsSession& settings) {
        settings.reload();
        return SettingsSave{.saved = true};
    });
    if (configuration() == before)
        return;
    if (configuration().destination.id != before.destination.id)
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
