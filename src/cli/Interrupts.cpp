#include "Interrupts.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace vellora::cli {

std::jthread watchInterrupts(std::function<void()> onInterrupt)
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigaddset(&interrupt, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    return std::jthread([interrupt, onInterrupt = std::move(onInterrupt)](const std::stop_token& finished) {
        // Ending the command wakes the thread with a signal of its own.
        std::stop_callback wake(finished, [] { ::kill(::getpid(), SIGTERM); });
        int signal = 0;
        sigwait(&interrupt, &signal);
        if (!finished.stop_requested())
            onInterrupt();
    });
}

} // namespace vellora::cli
