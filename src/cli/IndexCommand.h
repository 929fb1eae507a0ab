#pragma once

#include "ExitStatus.h"

#include <iosfwd>
#include <stop_token>
#include <string>

namespace vellora::cli {

/// Writes library.json for `folder`, printing each progress line and then the outcome.
int runIndexCommand(const std::string& folder, std::ostream& out, std::ostream& err, const std::stop_token& stop);

} // namespace vellora::cli
