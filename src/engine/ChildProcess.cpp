/*
 * Starts a program with its standard output and error joined in one pipe, whose read end the
 * object owns together with the process identifier. A caller drains the pipe with readOutputToEnd,
 * waits with waitForExit and then collects the status with reap. Waiting and reaping are separate
 * so that the identifier stays reserved in between, while whoever else holds it can be made to
 * forget it. An object destroyed before reap kills and collects its child.
 */
#include "ChildProcess.h"

#include "platform/SystemCall.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace vellora {

namespace {

/// posix_spawn's file actions, released on every path.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
};

} // namespace

ChildProcess ChildProcess::start(const std::string& executable, const std::vector<std::string>& arguments)
{
    // Both ends are close-on-exec from the moment they exist, so a child spawned meanwhile by
    // another thread cannot inherit one and hold the pipe open.
    std::array<int, 2> pipe{};
    if (::pipe2(pipe.data(), O_CLOEXEC) != 0)
        throw systemError("pipe2", executable);
    const auto [readEnd, writeEnd] = pipe;

    SpawnActions actions;
    // dup2 clears close-on-exec on the copies; every other descriptor of ours stays closed.
    ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd, STDERR_FILENO);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so it is passed on
    // explicitly. Our write end is closed on either outcome, or reading would never reach the end.
    const int error = ::posix_spawn(&pid, executable.c_str(), actions.get(), nullptr, argv.data(), environ);
    ::close(writeEnd);
    if (error != 0) {
        ::close(readEnd);
        throw systemError("posix_spawn", executable, error);
    }
    return ChildProcess(pid, readEnd);
}

ChildProcess::ChildProcess(pid_t pid, int output)
    : m_pid(pid)
    , m_output(output)
{
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(other.m_pid)
    , m_output(other.m_output)
{
    // The destructor passes over -1, so only the new owner kills, reaps and closes.
    other.m_pid = -1;
    other.m_output = -1;
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        retryOnInterrupt([&] { return ::waitpid(m_pid, &status, 0); });
    }
    if (m_output >= 0)
        ::close(m_output);
}

void ChildProcess::waitForExit() const
{
    siginfo_t info{};
    retryOnInterrupt([&] { return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT); });
}

int ChildProcess::reap()
{
    int status = 0;
    const pid_t reaped = retryOnInterrupt([&] { return ::waitpid(m_pid, &status, 0); });
    // Cleared even when waitpid failed, so the destructor cannot signal a number the system may
    // have given to another process.
    m_pid = -1;
    if (reaped < 0)
        return -1;
    // A child ended by SIGKILL, signal 9, gives 137, as in a shell.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string ChildProcess::readOutputToEnd() const
{
    std::string output;
    std::array<char, 64 * 1024> buffer{};
    while (true) {
        const ssize_t count = retryOnInterrupt([&] { return ::read(m_output, buffer.data(), buffer.size()); });
        if (count <= 0)
            return output;
        output.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

} // namespace vellora
