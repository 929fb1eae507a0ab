#include "Interrupts.h"

#include "ExitStatus.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

namespace vellora::cli {

namespace {

// A broken pipe is signalled to the thread that wrote, not to the process, so the watching
// thread cannot wait for it; its handler passes it on once, as a closed terminal.
void passOnBrokenPipe(int)
{
    static volatile sig_atomic_t passedOn = 0;
    if (passedOn == 0) {
        passedOn = 1;
        ::kill(::getpid(), SIGHUP);
    }
}

} // namespace

std::jthread watchInterrupts(std::function<void()> onInterrupt)
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&interrupt, signal);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    struct sigaction brokenPipe { };
    brokenPipe.sa_handler = passOnBrokenPipe;
    ::sigaction(SIGPIPE, &brokenPipe, nullptr);
    return std::jthread([interrupt, onInterrupt = std::move(onInterrupt)](const std::stop_token& finished) {
        // Ending the command wakes the thread with a signal of its own.
        std::stop_callback wake(finished, [] { ::kill(::getpid(), SIGTERM); });
        int signal = 0;
        sigwait(&interrupt, &signal);
        if (finished.stop_requested())
            return;
        onInterrupt();
        sigwait(&interrupt, &signal);
        if (!finished.stop_requested())
            std::_Exit(stoppedOrUsage);
    });
}

} // namespace vellora::cli
