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

SettingsSave SyncConfigurationStore::save(const SyncConfiguration& configuration) const
{
    // A value that cannot be encoded or written leaves the old blob.
    const auto blob = ConfigurationJson::encode(configuration);
    if (!blob)
        return {};
    SettingsSave result;
    if (const auto stored = m_userDefaults.data(m_key); stored && !ConfigurationJson::decodeConfiguration(*stored))
        result.damagedFileKept = m_userDefaults.keepAside(m_key);
    result.saved = m_userDefaults.trySetData(m_key, *blob);
    return result;
}

} // namespace vellora
