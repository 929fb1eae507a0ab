#pragma once

#include <string>
#include <string_view>

namespace vellora {

/// The text without white space and line ends at either end.
std::string trimmed(std::string_view text);

/// Program output as text: UTF-8 with every invalid sequence replaced.
std::string decodedOutput(std::string_view bytes);

} // namespace vellora
