// Peak memory of a real run whose output is long: a stand-in rsync prints N itemized lines
// and the engine streams them. Only the 4096-character tail and the pending line are kept,
// so the peak should not grow with N.
#include "ItemizedLines.h"
#include "engine/SyncEngine.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long peakResidentKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    const long lineCount = argc > 1 ? std::stol(argv[1]) : 1'000'000;
    const auto folder = std::filesystem::temp_directory_path() / ("vellora-stream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto lines = folder / "lines.txt";
    {
        std::ofstream file(lines);
        file << vellora::bench::joinedLines(vellora::bench::itemizedLines(100'000, true));
    }
    // The stand-in repeats the sample until N lines have been printed.
    const auto script = folder / "rsync";
    {
        std::ofstream file(script);
        file << "#!/bin/sh\nn=" << lineCount << "\nwhile [ $n -gt 0 ]; do cat '" << lines.string()
             << "'; n=$((n - 100000)); done\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    vellora::SyncConfiguration configuration = vellora::SyncConfiguration::defaultConfiguration();
    configuration.sourcePath = folder.string() + "/";
    configuration.destination.path = folder.string() + "/";
    vellora::SyncEngine engine(configuration, script);

    const long before = peakResidentKilobytes();
    std::size_t delivered = 0;
    const auto start = std::chrono::steady_clock::now();
    engine.runRsync(
        vellora::RsyncRun::mirror(), [&](const std::vector<std::string>& batch) { delivered += batch.size(); });
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    std::printf("lines delivered: %zu\nseconds: %.2f\nlines per second: %.0f\npeak RSS before run: %ld KiB\n"
                "peak RSS after run: %ld KiB\n",
        delivered, elapsed.count(), static_cast<double>(delivered) / elapsed.count(), before, peakResidentKilobytes());
    std::filesystem::remove_all(folder);
    return 0;
}
