#pragma once

#include <string>
#include <string_view>

namespace vellora {

/// Sixteen hexadecimal digits that stand for `text` in a file name: the same text gives the same
/// name in every process and every version (FNV-1a, 64 bits). Not for anything secret.
std::string nameHash(std::string_view text);

} // namespace vellora
