#pragma once

#include "platform/processes/ChildProcess.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

class EngineProcessState;

/// A child known to the process state, so a stop can reach it. It is forgotten before it is
/// reaped on every path, so a stop never signals a process identifier that was reused.
class RegisteredChild {
public:
    RegisteredChild(ChildProcess child, EngineProcessState& state);
    ~RegisteredChild();
    RegisteredChild(const RegisteredChild&) = delete;
    RegisteredChild& operator=(const RegisteredChild&) = delete;

    ChildProcess& process() { return m_child; }

    /// Waits for the child to exit, forgets it, reaps it and returns its status.
    int awaitExit();

private:
    ChildProcess m_child;
    EngineProcessState& m_state;
};

/// The child (rsync or ssh) an engine is running now and whether a stop was asked for; shared between the
/// thread that runs and the thread that stops. The lock is only held briefly.
class EngineProcessState {
public:
    /// Starts and registers a child, unless a stop was requested: then throws
    /// SyncEngineError(Cancelled) and starts nothing.
    RegisteredChild launch(const std::string& executable, const std::vector<std::string>& arguments);

    /// Sets the stop flag for good and asks the running child, if any, to terminate.
    void cancel();

    /// Asks the running child to terminate, leaving later runs free to start: the engine's own
    /// stop of a run that must not go on, which is no stop of the user's.
    void terminateRunning();

    bool cancellationRequested();

    /// What the running child and what it started have read so far; 0 when none runs.
    std::int64_t bytesReadByRunningChild();

private:
    friend class RegisteredChild;
    void clear();

    std::mutex m_lock;
    std::optional<pid_t> m_process;
    bool m_cancellationRequested = false;
};

} // namespace vellora
