#pragma once

#include <optional>

namespace vellora::testing {

/// The error of type `Error` that `run` throws, or none when it returns.
template <typename Error, typename Run> std::optional<Error> errorOf(Run run)
{
    try {
        run();
        return std::nullopt;
    } catch (const Error& error) {
        return error;
    }
}

} // namespace vellora::testing
