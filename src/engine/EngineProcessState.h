#pragma once

#include "platform/processes/ChildProcess.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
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

/// The child (rsync or ssh) an engine is running now, and the stop that ends it: shared between
/// the thread that runs and the thread that stops. The lock is only held briefly.
class EngineProcessState {
public:
    /// A stop of `stop` asks the running child, if any, to terminate, and keeps any other from
    /// starting.
    explicit EngineProcessState(std::stop_token stop);
    EngineProcessState(const EngineProcessState&) = delete;
    EngineProcessState& operator=(const EngineProcessState&) = delete;

    /// Starts and registers a child, unless a stop was requested: then throws Cancelled and
    /// starts nothing.
    RegisteredChild launch(const std::string& executable, const std::vector<std::string>& arguments);

    /// Asks the running child to terminate, leaving later runs free to start (unless a stop was
    /// asked for): the engine's own stop of a run that must not go on.
    void terminateRunning();

    bool cancellationRequested() const { return m_stop.stop_requested(); }

    /// What the running child and what it started have read so far; 0 when none runs.
    std::int64_t bytesReadByRunningChild();

private:
    friend class RegisteredChild;
    void clear();

    struct TerminatesForStop {
        EngineProcessState* state;
        void operator()() const noexcept { state->terminateRunning(); }
    };

    std::mutex m_lock;
    std::optional<pid_t> m_process;
    std::stop_token m_stop;
    // Last: it may call back as soon as it is made.
    std::stop_callback<TerminatesForStop> m_terminatesForStop;
};

} // namespace vellora
