#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vellora {

/// The whole contents of a regular file, read with as few system calls as its size allows;
/// none when it is missing, not a regular file or cannot be read.
std::optional<std::string> readFileContents(const std::filesystem::path& path);

} // namespace vellora
