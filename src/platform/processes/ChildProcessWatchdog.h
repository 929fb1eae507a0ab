#pragma once

#include <sys/types.h>

namespace vellora::ChildProcessWatchdog {

/// Every child runs in a process group of its own. A small process forked once per application
/// holds the list of those groups and ends them with SIGKILL when the application goes away by
/// any means, SIGKILL included, so no rsync or ssh keeps writing unattended. It learns of the
/// application's end from a socket that only the application holds open.
void watch(pid_t processGroup);

/// Forks the watchdog now rather than at the first child. Called first thing in main, before
/// any thread exists: a fork from a thread while another holds a lock (of malloc, say) could
/// leave the watchdog waiting for it for ever.
void start();

/// The group has been reaped; the watchdog forgets it.
void forget(pid_t processGroup);

} // namespace vellora::ChildProcessWatchdog
