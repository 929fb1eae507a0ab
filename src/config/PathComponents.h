#pragma once

#include <string>
#include <vector>

namespace vellora {

/// The components of an absolute path with symbolic links, "." and ".." resolved in order, as
/// far as the path exists; the first component is "/".
std::vector<std::string> resolvedPathComponents(const std::string& path);

/// Whether two path components name the same folder on a case-insensitive file system:
/// equal under simple Unicode case folding, independent of the user's locale.
bool componentsEqualIgnoringCase(const std::string& a, const std::string& b);

/// A folder as people write it: without the slashes rsync needs at its end ("/" stays "/").
std::string folderAsWritten(std::string folder);

} // namespace vellora
