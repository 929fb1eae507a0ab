#pragma once

#include <exception>
#include <string>

namespace vellora {

/// What ended a flow early: a stop the user asked for, or a failure with its one message.
struct FlowError {
    bool isCancellation = false;
    std::string message;

    /// A stop of the engine or of the index scan is a cancellation; anything else a failure.
    static FlowError from(const std::exception_ptr& error);
};

} // namespace vellora
