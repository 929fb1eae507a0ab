#pragma once

#include "SettingsSave.h"
#include "SyncConfiguration.h"
#include "platform/settings/SettingsStore.h"

#include <string>

namespace vellora {

/// Keeps the current configuration as JSON under one settings key. Used on the main thread.
class SyncConfigurationStore {
public:
    static constexpr const char* kDefaultKey = "VelloraSync.Configuration";

    explicit SyncConfigurationStore(SettingsStore settings = SettingsStore::standard(), std::string key = kDefaultKey);

    /// The stored configuration, or the default one when nothing usable is stored. Never
    /// writes, except to drop the legacy "rsyncPath" key from a stored configuration.
    SyncConfiguration load() const;

    /// Replaces the stored configuration, keeping a stored file that could not be read aside
    /// first; a failure leaves the old blob and is only reported in the result.
    SettingsSave save(const SyncConfiguration& configuration) const;

    /// Where the blob lives; other processes of the application write there too.
    const SettingsStore& settings() const { return m_settings; }

private:
    SettingsStore m_settings;
    std::string m_key;
};

} // namespace vellora
