#pragma once

#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <string>
#include <sys/types.h>

namespace vellora::testing {

/// The state letter /proc gives process `pid` ('R', 'S', 'Z' for one that ended but is not
/// reaped); none once it is gone.
inline std::optional<char> processState(pid_t pid)
{
    std::string stat;
    // A process that ends while its stat is read fails the read (ESRCH), which libstdc++ throws.
    try {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        stat.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
    const auto close = stat.rfind(") ");
    if (close == std::string::npos || close + 2 >= stat.size())
        return std::nullopt;
    return stat[close + 2];
}

/// Whether process `pid` still runs: one that ended but was not reaped yet does not.
inline bool processIsRunning(pid_t pid)
{
    const auto state = processState(pid);
    return state && *state != 'Z';
}

} // namespace vellora::testing
