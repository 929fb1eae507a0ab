#pragma once

#include <exception>

namespace vellora {

/// Work that ended because a stop was asked for: a run, a child process, a file read, a pairing
/// step. Told apart by its type, and never shown as a failure.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Stopped."; }
};

} // namespace vellora
