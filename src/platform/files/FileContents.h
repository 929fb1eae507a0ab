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

/// Whether two regular files hold the same bytes, read a piece at a time; false when either is
/// missing, not a regular file or cannot be read.
bool haveSameContents(const std::filesystem::path& first, const std::filesystem::path& second);

} // namespace vellora
