#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace vellora {

/// The error of a failed system call, naming the call and the path it was given.
inline std::system_error systemError(const std::string& call, const std::string& path, int error = errno)
{
    return std::system_error(error, std::generic_category(), call + " " + path);
}

/// Runs a system call again while it is interrupted by a signal.
template <typename Call> auto retryOnInterrupt(Call call)
{
    auto result = call();
    while (result == -1 && errno == EINTR)
        result = call();
    return result;
}

} // namespace vellora
