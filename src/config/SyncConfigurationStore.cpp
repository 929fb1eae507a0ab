/*
 * Turns the configuration into one JSON blob and back, with the default configuration standing in
 * for a missing or undecodable blob.
 */
#include "SyncConfigurationStore.h"

#include "ConfigurationJson.h"

namespace vellora {

SyncConfigurationStore::SyncConfigurationStore(SettingsStore settings, std::string key)
    : m_settings(std::move(settings))
    , m_key(std::move(key))
{
}

SyncConfiguration SyncConfigurationStore::load() const
{
    const auto blob = m_settings.data(m_key);
    if (!blob)
        return SyncConfiguration::defaultConfiguration();
    const auto configuration = ConfigurationJson::decodeConfiguration(*blob);
    if (!configuration)
        return SyncConfiguration::defaultConfiguration();
    // The decoded configuration is returned whether or not this save succeeds.
    if (ConfigurationJson::carriesLegacyRsyncPath(*blob))
        save(*configuration);
    return *configuration;
}

SettingsSave SyncConfigurationStore::save(const SyncConfiguration& configuration) const
{
    // The stored blob counts as readable by the same decoding that load() uses.
    return replaceBlob(m_settings, m_key, ConfigurationJson::encode(configuration),
        [](const std::string& stored) { return ConfigurationJson::decodeConfiguration(stored).has_value(); });
}

} // namespace vellora
