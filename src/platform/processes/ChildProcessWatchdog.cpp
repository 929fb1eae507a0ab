#include "ChildProcessWatchdog.h"

#include "platform/SystemCall.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellora::ChildProcessWatchdog {

namespace {

constexpr std::size_t kMaximumGroups = 256;

/// The watchdog's life after fork: only async-signal-safe calls, since the application may have
/// had other threads. It keeps no descriptor but its end of the socket, so it can never hold a
/// child's output pipe open, and ignores the terminal's signals, which are meant for the
/// application.
[[noreturn]] void runWatchdog(int commands, int descriptorLimit)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP}) {
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(signal, &ignore, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(commands, STDIN_FILENO);
    // Without close_range (Linux before 5.9, a sandbox's filter) one at a time: a descriptor
    // kept here would hold the application's end of the socket, or its output, open for good.
    if (::syscall(SYS_close_range, 1U, ~0U, 0U) != 0)
        for (int descriptor = 1; descriptor < descriptorLimit; ++descriptor)
            ::close(descriptor);
    ::setpgid(0, 0);

    std::array<pid_t, kMaximumGroups> groups{};
    pid_t command = 0;
    while (retryOnInterrupt([&] { return ::read(STDIN_FILENO, &command, sizeof command); })
        == static_cast<ssize_t>(sizeof command)) {
        const pid_t group = command > 0 ? command : -command;
        for (pid_t& slot : groups) {
            if (command > 0 && slot == 0) {
                slot = group;
                break;
            }
            if (command < 0 && slot == group) {
                slot = 0;
                break;
            }
        }
    }
    for (const pid_t group : groups)
        if (group > 0)
            ::kill(-group, SIGKILL);
    ::_exit(0);
}

/// The application's end of the socket; -1 when no watchdog could be started.
int watchdogSocket()
{
    static const int descriptor = [] {
        // A socket rather than a pipe: a send to a watchdog that is gone must not raise SIGPIPE.
        std::array<int, 2> ends{-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0)
            return -1;
        // Asked before the fork: the watchdog may make only async-signal-safe calls.
        rlimit descriptors{};
        const int descriptorLimit
            = ::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY
            ? static_cast<int>(std::min<rlim_t>(descriptors.rlim_cur, 1 << 20))
            : 1 << 16;
        // Forked twice and the middle process reaped at once, so the watchdog is nobody's child
        // here: the application keeps no child of its own between runs.
        const pid_t middle = ::fork();
        if (middle == 0) {
            if (::fork() == 0)
                runWatchdog(ends[0], descriptorLimit);
            ::_exit(0);
        }
        ::close(ends[0]);
        int status = 0;
        if (middle < 0 || retryOnInterrupt([&] { return ::waitpid(middle, &status, 0); }) != middle) {
            ::close(ends[1]);
            return -1;
        }
        return ends[1];
    }();
    return descriptor;
}

void send(pid_t command)
{
    const int descriptor = watchdogSocket();
    if (descriptor >= 0)
        retryOnInterrupt([&] { return ::send(descriptor, &command, sizeof command, MSG_NOSIGNAL); });
}

} // namespace

void start()
{
    watchdogSocket();
}

void watch(pid_t processGroup)
{
    send(processGroup);
}

void forget(pid_t processGroup)
{
    send(-processGroup);
}

} // namespace vellora::ChildProcessWatchdog
