#include "RemoteDestinationStore.h"

#include "ConfigurationJson.h"

#include <algorithm>

namespace vellora {

RemoteDestinationStore::RemoteDestinationStore(SettingsStore settings, std::string key)
    : m_settings(std::move(settings))
    , m_key(std::move(key))
{
}

std::vector<DestinationProfile> RemoteDestinationStore::load() const
{
    const auto blob = m_settings.data(m_key);
    if (!blob)
        return {};
    auto profiles = ConfigurationJson::decodeProfiles(*blob);
    if (!profiles)
        return {};
    std::erase_if(*profiles, [](const DestinationProfile& profile) { return profile.kind != DestinationKind::remote; });
    return *profiles;
}

SettingsSave RemoteDestinationStore::save(const std::vector<DestinationProfile>& profiles) const
{
    return replaceBlob(m_settings, m_key, ConfigurationJson::encode(profiles),
        [](const std::string& stored) { return ConfigurationJson::decodeProfiles(stored).has_value(); });
}

} // namespace vellora
