#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace vellora {

/// Writes `contents` to a new file in the destination's folder, flushes it to disk and renames
/// it over `destination`, so readers see the old file or the new one, never a part.
/// Throws std::system_error naming the call and the path; the old file is then untouched.
void writeFileAtomically(const std::filesystem::path& destination, std::string_view contents, mode_t mode);

/// Removes the temporary files that writes of `destination` left behind when they were killed:
/// regular files named "." + its name + "." and six characters, beside it.
void removeStaleTemporaryFiles(const std::filesystem::path& destination);

} // namespace vellora
