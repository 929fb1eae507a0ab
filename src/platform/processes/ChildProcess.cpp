#include "ChildProcess.h"

#include "ChildProcessWatchdog.h"
#include "platform/SystemCall.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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

/// posix_spawn's attributes: the child starts with no signal blocked and the usual signals at
/// their default actions, whatever this process blocks or ignores (the command line blocks
/// Ctrl-C to take it on a thread of its own), so a stop request always reaches it. It leads a
/// process group of its own, so a stop reaches whatever it starts too, and the terminal's
/// Ctrl-C reaches the application alone, which decides what it stops.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ::posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            sigaddset(&defaults, signal);
        ::posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        ::posix_spawnattr_setpgroup(&m_attributes, 0);
        ::posix_spawnattr_setflags(
            &m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes{};
};

/// Both ends of a pipe, closed on every path unless released.
class Pipe {
public:
    explicit Pipe(const std::string& executable)
    {
        if (::pipe2(m_ends.data(), O_CLOEXEC) != 0)
            throw systemError("pipe2", executable);
    }
    ~Pipe()
    {
        closeReadEnd();
        closeWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return m_ends[0]; }
    int writeEnd() const { return m_ends[1]; }
    int releaseReadEnd() { return std::exchange(m_ends[0], -1); }
    void closeReadEnd() { closeEnd(0); }
    void closeWriteEnd() { closeEnd(1); }

private:
    void closeEnd(std::size_t end)
    {
        if (m_ends[end] >= 0)
            ::close(std::exchange(m_ends[end], -1));
    }

    std::array<int, 2> m_ends{-1, -1};
};

/// The inherited environment with `additions` put in place of same-named entries.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& additions)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::ranges::any_of(additions, [&](const auto& addition) {
            return text.starts_with(addition.first) && text.size() > addition.first.size()
                && text[addition.first.size()] == '=';
        });
        if (!replaced)
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : additions)
        entries.push_back(std::string(name).append("=").append(value));
    return entries;
}

std::vector<char*> pointersTo(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const auto& text : strings)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

/// Writes to a child's input. A child that exits without reading makes the write fail with
/// EPIPE; the SIGPIPE that comes with it is held back for this thread and discarded, so it can
/// never end the application.
void writeAll(int descriptor, std::string_view bytes)
{
    sigset_t pipeSignal;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool brokenPipe = false;
    while (!bytes.empty()) {
        const ssize_t written = retryOnInterrupt([&] { return ::write(descriptor, bytes.data(), bytes.size()); });
        if (written <= 0) {
            brokenPipe = errno == EPIPE;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (brokenPipe) {
        const timespec noWait{};
        retryOnInterrupt([&] { return ::sigtimedwait(&pipeSignal, nullptr, &noWait); });
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

ChildProcess ChildProcess::start(
    const std::string& executable, const std::vector<std::string>& arguments, const Options& options)
{
    Pipe output(executable);
    std::optional<Pipe> input;
    SpawnActions actions;
    // dup2 clears close-on-exec on the copies; every other descriptor of ours stays closed.
    // A child outside the terminal's foreground group that read the terminal would be stopped.
    if (options.standardInput) {
        input.emplace(executable);
        ::posix_spawn_file_actions_adddup2(actions.get(), input->readEnd(), STDIN_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ::posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd(), STDERR_FILENO);

    std::vector<std::string> argumentStrings{executable};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    const auto argv = pointersTo(argumentStrings);
    const auto environment = environmentWith(options.environment);
    const auto envp = pointersTo(environment);

    pid_t pid = -1;
    const SpawnAttributes attributes;
    const int error
        = ::posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
    output.closeWriteEnd();
    if (error != 0)
        throw systemError("posix_spawn", executable, error);
    ChildProcessWatchdog::watch(pid);
    ChildProcess child(pid, output.releaseReadEnd());
    if (input) {
        input->closeReadEnd();
        writeAll(input->writeEnd(), *options.standardInput);
    }
    return child;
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
    other.m_pid = -1;
    other.m_output = -1;
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        waitForExit();
        ChildProcessWatchdog::forget(m_pid);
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

void ChildProcess::signalGroup(pid_t child, int signal)
{
    ::kill(-child, signal);
}

int ChildProcess::reap()
{
    // What the child left running in its group ends with it. Forgotten while the exited child
    // still holds its identifier, which cannot be reused yet.
    waitForExit();
    signalGroup(m_pid, SIGKILL);
    ChildProcessWatchdog::forget(m_pid);
    int status = 0;
    const pid_t reaped = retryOnInterrupt([&] { return ::waitpid(m_pid, &status, 0); });
    m_pid = -1;
    if (reaped < 0)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string ChildProcess::readOutputToEnd() const
{
    std::string output;
    std::array<char, std::size_t{64} * 1024> buffer{};
    while (true) {
        const ssize_t count = retryOnInterrupt([&] { return ::read(m_output, buffer.data(), buffer.size()); });
        if (count <= 0)
            return output;
        output.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

std::optional<std::string> ChildProcess::readOutputToEnd(std::chrono::steady_clock::time_point deadline) const
{
    std::string output;
    std::array<char, std::size_t{64} * 1024> buffer{};
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{.fd = m_output, .events = POLLIN, .revents = 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (polled < 0 && errno != EINTR)
            return std::nullopt;
        if (polled <= 0)
            continue;
        const ssize_t count = retryOnInterrupt([&] { return ::read(m_output, buffer.data(), buffer.size()); });
        if (count <= 0)
            return output;
        output.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

} // namespace vellora
