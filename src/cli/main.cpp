// vellora-sync-cli: the terminal's front end over the same settings and runs as the window.
#include "CommandsModule.h"
#include "IndexCommand.h"
#include "Interrupts.h"
#include "platform/processes/ChildProcessWatchdog.h"

#include <iostream>
#include <stop_token>

using namespace vellora;
using namespace vellora::cli;

namespace {

/// Indexes a folder directly, without the settings, which stay as they are.
int indexFolder(const std::string& folder)
{
    std::stop_source stop;
    const auto watcher = watchInterrupts([&stop] { stop.request_stop(); });
    return runIndexCommand(folder, IndexCommandFolders{}, std::cout, std::cerr, stop.get_token());
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 2 && arguments[0] == "index")
        return indexFolder(arguments[1]);
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::cout << "vellora-sync-cli " << VELLORA_VERSION << '\n';
        return completed;
    }
    // Before the module starts any thread, and while the process is small to fork.
    ChildProcessWatchdog::start();
    return runCommands(argc, argv);
}
