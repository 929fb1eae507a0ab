#pragma once

#include "config/SyncConfiguration.h"
#include "config/SyncSchedule.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vellora::cli {

/// What "schedule" needs of the system: the program the units run, and the user's systemd.
struct SchedulingTools {
    struct Outcome {
        int exitStatus = 0;
        std::string output;
    };
    /// Runs "systemctl --user" with the arguments.
    using Systemctl = std::function<Outcome(const std::vector<std::string>& arguments)>;

    std::filesystem::path program;
    /// Where the package installs the program: one run from anywhere else (a build folder)
    /// makes units that break once that folder goes.
    std::filesystem::path installedProgram;
    Systemctl systemctl;
    SyncScheduleUnits units;

    /// This very program, the package's, /usr/bin/systemctl and the user's unit folder.
    static SchedulingTools standard();
};

/// "schedule" with `arguments` (none to show it; "daily", "weekly", "off", or "on-connect" and
/// an optional interval): writes the units and has systemd take them. Returns the exit status.
int runScheduleCommand(const std::vector<std::string>& arguments, const SyncConfiguration& configuration,
    const SchedulingTools& tools, std::ostream& out, std::ostream& err);

} // namespace vellora::cli
