#pragma once

#include "platform/settings/SettingsStore.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vellora {

/// What saving a settings blob did. The stores never throw: a blob that cannot be encoded or
/// written leaves the old one and says so here, for the front ends to tell the user.
struct SettingsSave {
    bool saved = false;
    /// Where the previous file went when it could not be read: it is kept, not overwritten.
    std::optional<std::filesystem::path> damagedFileKept;
};

/// Stores `blob` under `key`, first keeping aside a stored file that `isReadable` refuses. None
/// for `blob` (a value that could not be encoded) leaves the old blob.
SettingsSave replaceBlob(const SettingsStore& store, const std::string& key, const std::optional<std::string>& blob,
    const std::function<bool(const std::string& stored)>& isReadable);

} // namespace vellora
