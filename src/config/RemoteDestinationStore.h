#pragma once

#include "DestinationProfile.h"
#include "platform/SettingsStore.h"

#include <string>
#include <vector>

namespace vellora {

/// Keeps the saved remote locations as a JSON array under one settings key.
class RemoteDestinationStore {
public:
    static constexpr const char* kDefaultKey = "VelloraSync.RemoteDestinations";

    explicit RemoteDestinationStore(
        SettingsStore userDefaults = SettingsStore::standard(), std::string key = kDefaultKey);

    /// The stored remote profiles in their order; empty when nothing usable is stored.
    /// Local profiles in the stored list are left out. Never writes.
    std::vector<DestinationProfile> load() const;

    /// Replaces the stored list, in the given order; a failure is silent and leaves the old blob.
    void save(const std::vector<DestinationProfile>& profiles) const;

private:
    SettingsStore m_userDefaults;
    std::string m_key;
};

} // namespace vellora
