#pragma once

#include <deque>
#include <string>

namespace vellora {

/// The progress log's lines. A deque: a large run appends a hundred thousand lines, and a vector
/// would move them all, and touch twice their memory, each time it grew.
using ProgressLines = std::deque<std::string>;

} // namespace vellora
