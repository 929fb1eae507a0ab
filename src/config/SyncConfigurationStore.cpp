#include "SyncConfigurationStore.h"

#include "ConfigurationJson.h"

namespace vellora {

SyncConfigurationStore::SyncConfigurationStore(SettingsStore userDefaults, std::string key)
    : m_userDefaults(std::move(userDefaults))
    , m_key(std::move(key))
{
}

SyncConfiguration SyncConfigurationStore::load() const
{
    const auto blob = m_userDefaults.data(m_key);
    if (!blob)
        return SyncConfiguration::defaultConfiguration();
    const auto configuration = ConfigurationJson::decodeConfiguration(*blob);
    if (!configuration)
        return SyncConfiguration::defaultConfiguration();
    if (ConfigurationJson::carriesLegacyRsyncPath(*blob))
        save(*configuration);
    return *configuration;
}

void SyncConfigurationStore::save(const SyncConfiguration& configuration) const
{
    // Saving reports nothing: a value that cannot be encoded or written leaves the old blob.
    if (const auto blob = ConfigurationJson::encode(configuration))
        m_userDefaults.trySetData(m_key, *blob);
}

} // namespace vellora
