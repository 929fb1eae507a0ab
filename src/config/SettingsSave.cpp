/*
 * Replaces one settings blob without losing an unreadable predecessor.
 */
#include "SettingsSave.h"

namespace vellora {

SettingsSave replaceBlob(const SettingsStore& store, const std::string& key, const std::optional<std::string>& blob,
    const std::function<bool(const std::string& stored)>& isReadable)
{
    if (!blob)
        return {};
    SettingsSave result;
    // Must come before trySetData, which would otherwise replace the unreadable blob; an absent
    // one needs no keeping.
    if (const auto stored = store.data(key); stored && !isReadable(*stored))
        result.damagedFileKept = store.keepAside(key);
    result.saved = store.trySetData(key, *blob);
    return result;
}

} // namespace vellora
