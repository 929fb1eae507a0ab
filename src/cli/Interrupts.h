#pragma once

#include <functional>
#include <thread>

namespace vellora::cli {

/// Ctrl-C, a termination request, a closed terminal (SIGHUP) or a closed output pipe (SIGPIPE)
/// calls `onInterrupt` on a thread of its own instead of killing the command mid-write; a
/// second one of these ends the command at once, and the watchdog ends its children. The
/// signals are blocked everywhere and taken by that thread, so no work happens in a signal
/// handler. Call before any other thread starts.
std::jthread watchInterrupts(std::function<void()> onInterrupt);

} // namespace vellora::cli
