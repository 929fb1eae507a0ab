#pragma once

#include "SyncConfiguration.h"
#include "platform/SettingsStore.h"

#include <string>

namespace vellora {

/// Keeps the current configuration as JSON under one settings key. Used on the main thread.
class SyncConfigurationStore {
public:
    static constexpr const char* kDefaultKey = "VelloraSync.Configuration";

    explicit SyncConfigurationStore(
        SettingsStore userDefaults = SettingsStore::standard(), std::string key = kDefaultKey);

    /// The stored configuration, or the default one when nothing usable is stored. Never
    /// writes, except to drop the legacy "rsyncPath" key from a stored configuration.
    SyncConfiguration load() const;

    /// Replaces the stored configuration; a failure is silent and leaves the old blob.
    void save(const SyncConfiguration& configuration) const;

private:
    SettingsStore m_userDefaults;
    std::string m_key;
};

} // namespace vellora
