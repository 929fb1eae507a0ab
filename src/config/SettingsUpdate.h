#pragma once

#include "SettingsSave.h"
#include "platform/files/FileLock.h"
#include "platform/settings/SettingsStore.h"

#include <functional>
#include <optional>
#include <utility>

namespace vellora {

/// The lock every process of the application takes before it changes its settings; none when
/// the folder cannot be made, where the save that follows fails and says so.
std::optional<FileLock> lockSettings(const SettingsStore& settings);

/// Applies `change` to what `store` holds now, under the settings lock, and saves it: how the
/// save went, and the value as changed (kept by the caller even when it could not be saved).
template <typename Store, typename Value>
std::pair<SettingsSave, Value> updateSettings(const Store& store, const std::function<void(Value&)>& change)
{
    const auto lock = lockSettings(store.settings());
    Value stored = store.load();
    change(stored);
    SettingsSave result = store.save(stored);
    return {result, std::move(stored)};
}

} // namespace vellora
