#pragma once

namespace vellora::cli {

/// Exit statuses of the commands.
enum ExitStatus : int { completed = 0, failed = 1, stoppedOrUsage = 2, completedWithRemainingChanges = 3 };

} // namespace vellora::cli
