#pragma once

#include "DestinationProfile.h"
#include "SettingsSave.h"
#include "platform/settings/SettingsStore.h"

#include <string>
#include <vector>

namespace vellora {

/// Keeps the saved remote locations as a JSON array under one settings key.
class RemoteDestinationStore {
public:
    static constexpr const char* kDefaultKey = "VelloraSync.RemoteDestinations";

    explicit RemoteDestinationStore(SettingsStore settings = SettingsStore::standard(), std::string key = kDefaultKey);

    /// The stored remote profiles in their order; empty when nothing usable is stored.
    /// Local profiles in the stored list are left out. Never writes.
    std::vector<DestinationProfile> load() const;

    /// Replaces the stored list, in the given order, keeping a stored file that could not be read
    /// aside first; a failure leaves the old blob and is only reported in the result.
    SettingsSave save(const std::vector<DestinationProfile>& profiles) const;

    /// Where the blob lives; other processes of the application write there too.
    const SettingsStore& settings() const { return m_settings; }

private:
    SettingsStore m_settings;
    std::string m_key;
};

} // namespace vellora
