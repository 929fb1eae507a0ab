#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vellora {

/// Writes `contents` to a new file in the destination's folder, flushes it to disk and renames
/// it over `destination`, so readers see the old file or the new one, never a part.
/// Throws std::system_error naming the call and the path; the old file is then untouched.
void writeFileAtomically(const std::filesystem::path& destination, std::string_view contents, mode_t mode);

/// The shell pattern that the names of `fileName`'s temporary files match: "." + the name + "."
/// and six characters.
std::string temporaryFileGlob(const std::string& fileName);

/// Removes the temporary files that writes of `destination` left behind when they were killed:
/// the regular files beside it whose names match temporaryFileGlob.
void removeStaleTemporaryFiles(const std::filesystem::path& destination);

} // namespace vellora
