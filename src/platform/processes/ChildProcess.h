#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vellora {

/// A program started directly (never through a shell) with its standard output and standard
/// error on one pipe, its environment inherited and its standard input empty unless given. It
/// leads a process group of its own, which the destructor ends and reaps when still there, and
/// which the watchdog ends if the application dies first, so no run leaves a process behind.
class ChildProcess {
public:
    struct Options {
        /// Variables added to the inherited environment, replacing any of the same name. The
        /// environment, unlike the argument list, is not readable by other users.
        std::vector<std::pair<std::string, std::string>> environment;
        /// Written to the child's standard input, which is then closed; without it the child reads
        /// nothing, since a terminal it shared would stop it. It is
        /// written before any output is read, so it must be small enough for the pipe (64 KiB).
        std::optional<std::string> standardInput;
    };

    /// Throws std::system_error naming the call and the executable when it cannot start.
    static ChildProcess start(
        const std::string& executable, const std::vector<std::string>& arguments, const Options& options = {});

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    /// The read end of the output pipe.
    int outputDescriptor() const { return m_output; }

    /// Blocks until the child has exited but leaves it unreaped, so its process identifier
    /// cannot be reused while someone may still signal it.
    void waitForExit() const;

    /// Reaps the child, ending what it left running in its process group: its exit status, or
    /// 128 plus the signal that ended it.
    int reap();

    /// Sends `signal` to the process group that `child` leads: the child and what it started.
    static void signalGroup(pid_t child, int signal);

    /// Reads the output pipe until every writer has closed it.
    std::string readOutputToEnd() const;
    /// As readOutputToEnd, giving up at `deadline`: none then, and the child is left as it is.
    std::optional<std::string> readOutputToEnd(std::chrono::steady_clock::time_point deadline) const;

private:
    ChildProcess(pid_t pid, int output);

    pid_t m_pid = -1;
    int m_output = -1;
};

} // namespace vellora
