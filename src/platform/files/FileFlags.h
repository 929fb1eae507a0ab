#pragma once

#include <filesystem>
#include <optional>

namespace vellora {

/// What a file's status says of it, read without following a final symbolic link and without
/// touching its contents.
struct FileStatusFlags {
    bool isRegularFile = false;
    /// The file's data is not on this disk (an online-only placeholder). Linux file systems
    /// have no such flag, so this is always false there.
    bool isDataless = false;
};

/// None when the path cannot be examined.
std::optional<FileStatusFlags> readFileStatusFlags(const std::filesystem::path& path);

} // namespace vellora
