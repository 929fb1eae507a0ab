#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace vellora {

/// The whole contents of a regular file, read with as few system calls as its size allows;
/// none when it is missing, not a regular file, cannot be read or holds more than `sizeLimit`
/// bytes (of which no more than that are read).
std::optional<std::string> readFileContents(
    const std::filesystem::path& path, std::size_t sizeLimit = std::numeric_limits<std::size_t>::max());

} // namespace vellora
