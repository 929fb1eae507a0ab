#include "ModelCommandsModule.h"

#include "CommandNames.h"
#include "ExitStatus.h"
#include "platform/desktop/ApplicationBundle.h"

#include <dlfcn.h>
#include <iostream>

namespace vellora::cli {

int runModelCommands(int argc, char** argv)
{
    const auto module = ApplicationBundle::main().executableDirectory() / modelCommandsModuleName;
    // Never unloaded: Qt's and the model's objects live until the process ends.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = handle == nullptr
        ? nullptr
        : reinterpret_cast<decltype(&vellora_run_model_commands)>(::dlsym(handle, modelCommandsEntryName));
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
