// vellora-sync-cli: the headless front end.
#include "IndexCommand.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <stop_token>
#include <thread>

namespace {

constexpr const char* kUsage = "Usage: vellora-sync-cli index <folder>\n"
                               "  index <folder>   write library.json for the music library in <folder>\n";

/// Ctrl-C asks the running command to stop instead of killing it mid-write. The signal is
/// blocked everywhere and taken by one thread, so no work happens in a signal handler.
std::jthread stopOnInterrupt(std::stop_source& stop)
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigaddset(&interrupt, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    return std::jthread([interrupt, &stop](const std::stop_token& finished) {
        std::stop_callback wake(finished, [] { ::kill(::getpid(), SIGTERM); });
        int signal = 0;
        sigwait(&interrupt, &signal);
        if (!finished.stop_requested())
            stop.request_stop();
    });
}

} // namespace

int main(int argc, char** argv)
{
    using namespace vellora::cli;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "index" && argc == 3) {
        std::stop_source stop;
        const auto watcher = stopOnInterrupt(stop);
        return runIndexCommand(argv[2], std::cout, std::cerr, stop.get_token());
    }
    std::cerr << kUsage;
    return stoppedOrUsage;
}
