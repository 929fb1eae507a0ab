#pragma once

#include <filesystem>
#include <optional>

namespace vellora {

/// What saving a settings blob did. The stores never throw: a blob that cannot be encoded or
/// written leaves the old one and says so here, for the front ends to tell the user.
struct SettingsSave {
    bool saved = false;
    /// Where the previous file went when it could not be read: it is kept, not overwritten.
    std::optional<std::filesystem::path> damagedFileKept;
};

} // namespace vellora
