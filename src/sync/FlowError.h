#pragma once

#include <exception>
#include <string>

namespace vellora {

/// What ended a flow early: a stop the user asked for, or a failure with its one message.
struct FlowError {
    bool isCancellation = false;
    std::string message;

    /// A stop (Cancelled) is a cancellation; anything else a failure, with its message.
    static FlowError from(const std::exception_ptr& error);
};

} // namespace vellora
