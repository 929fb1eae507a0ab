#include "CommandsModule.h"

#include "CommandNames.h"
#include "ExitStatus.h"
#include "platform/desktop/ProgramFolder.h"

#include <dlfcn.h>
#include <iostream>

namespace vellora::cli {

int runCommands(int argc, char** argv)
{
    const auto module = ProgramFolder::ofThisProgram().executableDirectory() / commandsModuleName;
    // Never unloaded: Qt's objects live until the process ends.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = handle == nullptr
        ? nullptr
        : reinterpret_cast<decltype(&vellora_run_commands)>(::dlsym(handle, commandsEntryName));
    if (entry == nullptr) {
        const char* reason = ::dlerror();
        std::cerr << "vellora-sync-cli is not installed completely: " << (reason ? reason : module.c_str())
                  << "\nInstall the package again.\n";
        // A call of no command is a usage error whatever is installed.
        return argc > 1 && callsACommand(argv[1]) ? failed : stoppedOrUsage;
    }
    return entry(argc, argv);
}

} // namespace vellora::cli
