#pragma once

#include <iosfwd>
#include <stop_token>
#include <string>

namespace vellora::cli {

/// Exit statuses of the commands.
enum ExitStatus : int { completed = 0, failed = 1, stoppedOrUsage = 2 };

/// Writes library.json for `folder`, printing each progress line and then the outcome.
int runIndexCommand(const std::string& folder, std::ostream& out, std::ostream& err, const std::stop_token& stop);

} // namespace vellora::cli
