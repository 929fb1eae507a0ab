#pragma once

#include <functional>
#include <thread>

namespace vellora::cli {

/// Ctrl-C (or a termination request) calls `onInterrupt` on a thread of its own instead of
/// killing the command mid-write. The signals are blocked everywhere and taken by that thread,
/// so no work happens in a signal handler. Call before any other thread starts.
std::jthread watchInterrupts(std::function<void()> onInterrupt);

} // namespace vellora::cli
