#include "config/SyncConfigurationStore.h"
#include "engine/BundledRsync.h"

#include <iostream>

// Until the window exists, the application shows what it would open with.
int main()
{
    using namespace vellora;
    const SyncConfiguration configuration = SyncConfigurationStore().load();
    const auto rsync = BundledRsync::executableURL();

    std::cout << "Vellora Sync " << VELLORA_VERSION << "\n"
              << "The window is not built yet; this is the configuration it will open with.\n"
              << "Source: " << (configuration.sourcePath.empty() ? "none chosen" : configuration.sourcePath) << "\n"
              << "Destination: " << configuration.destination.name << " "
              << configuration.destination.locationDescription() << "\n"
              << "rsync: " << (rsync ? rsync->string() : "not found") << "\n";
    return 0;
}
