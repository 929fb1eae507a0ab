#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vellora::FreeSpace {

/// The bytes an unprivileged user may still write on the file system holding the folder;
/// none when it cannot be asked.
std::optional<std::int64_t> ofLocalFolder(const std::filesystem::path& folder);

/// The available bytes that "df -Pk" printed for one folder: the count before the capacity on its
/// second line, in kilobytes; none for output of any other shape.
std::optional<std::int64_t> fromDfOutput(std::string_view output);

} // namespace vellora::FreeSpace
