#pragma once

#include <string>
#include <string_view>

namespace vellora {

/// The text without white space and line ends at either end.
std::string trimmed(std::string_view text);

/// The text without blanks (spaces and tabs) at either end.
std::string_view trimmedBlanks(std::string_view text);

/// Program output as text: UTF-8 with every invalid sequence replaced.
std::string decodedOutput(std::string_view bytes);

} // namespace vellora
