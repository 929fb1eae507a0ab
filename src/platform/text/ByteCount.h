#pragma once

#include <cstdint>
#include <string>

namespace vellora {

/// A size as people read it, in decimal units as file managers show them: "512 bytes",
/// "1.5 KB", "12.4 GB". One decimal from a kilobyte up, rounded to the nearest.
std::string formatByteCount(std::int64_t bytes);

} // namespace vellora
