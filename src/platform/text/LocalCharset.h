#pragma once

namespace vellora {

/// The character set of file names on this system, as rsync's --iconv names it. macOS file
/// systems hand out decomposed UTF-8; glibc's iconv has no such set and Linux names are
/// already plain UTF-8.
#if defined(__APPLE__)
inline constexpr const char* kLocalFileNameCharset = "UTF-8-MAC";
#else
inline constexpr const char* kLocalFileNameCharset = "UTF-8";
#endif

} // namespace vellora
