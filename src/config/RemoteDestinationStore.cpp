#include "RemoteDestinationStore.h"

#include "ConfigurationJson.h"

#include <algorithm>

namespace vellora {

RemoteDestinationStore::RemoteDestinationStore(SettingsStore userDefaults, std::string key)
    : m_userDefaults(std::move(userDefaults))
    , m_key(std::move(key))
{
}

std::vector<DestinationProfile> RemoteDestinationStore::load() const
{
    const auto blob = m_userDefaults.data(m_key);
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
    // A value that cannot be encoded or written leaves the old blob.
    const auto blob = ConfigurationJson::encode(profiles);
    if (!blob)
        return {};
    SettingsSave result;
    if (const auto stored = m_userDefaults.data(m_key); stored && !ConfigurationJson::decodeProfiles(*stored))
        result.damagedFileKept = m_userDefaults.keepAside(m_key);
    result.saved = m_userDefaults.trySetData(m_key, *blob);
    return result;
}

} // namespace vellora
