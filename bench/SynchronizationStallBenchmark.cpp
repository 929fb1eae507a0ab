// Synchronizes a library of N small files through the view model, as the window does, and
// reports the main thread's longest stall while the output streams (a 1 ms timer that should
// tick on time), next to the wall time of the mirror run and of a plain `rsync -a --delete` of
// the same trees run alone.
#include "ModelBenchmark.h"
#include "engine/BundledRsync.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vellora;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both paths end in a slash, so the contents of the source land directly in the destination,
// without a Music folder in between. The time runs until the process has been reaped, and a
// failing rsync throws.
double plainRsync(const fs::path& source, const fs::path& destination)
{
    return bench::timedRun(BundledRsync::executablePath().value().string(),
        {"-a", "--delete", source.string() + "/", destination.string() + "/"});
}

// What one synchronization through the model yields; the mirror's time covers only the rsync
// phase, while the stall covers the whole synchronization.
struct ModelRun {
    double longestStallMs = 0;
    double mirrorSeconds = 0;
    std::size_t lines = 0;
};

ModelRun synchronize(SyncViewModel& model, const fs::path& destination)
{
    // The folder is made before the model is pointed at it. The check then runs before the stall
    // meter starts, so its own stalls are not counted.
    fs::create_directories(destination);
    model.chooseLocalDestination(destination.string());
    bench::check(model);

    ModelRun run;
    Clock::time_point mirrorStart;
    // The mirror run is timed from the change to synchronizing until the change to
    // publishingIndex: at 2.0 s and 5.5 s, that is 3.5 s. Without the second change it stays 0.
    const auto phases = QObject::connect(&model, &SyncViewModel::fieldChanged, [&](SyncViewModel::Field field) {
        if (field != SyncViewModel::Field::syncPhase)
            return;
        if (model.syncPhase() == SyncOperationPhase::synchronizing)
            mirrorStart = Clock::now();
        if (model.syncPhase() == SyncOperationPhase::publishingIndex)
            run.mirrorSeconds = bench::secondsSince(mirrorStart);
    });
    bench::StallMeter stalls;
    stalls.start();
    model.startSynchronization();
    bench::waitUntilIdle(model);
    stalls.stop();
    run.longestStallMs = stalls.longestMs();
    // The handler writes to this call's locals, and the same model is used again in the next
    // round.
    QObject::disconnect(phases);
    if (model.syncPhase() != SyncOperationPhase::completed)
        throw std::runtime_error("synchronization did not complete: " + model.progressTitle());
    run.lines = model.progressLines().size();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? std::stoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    const fs::path root = fs::temp_directory_path() / "vellora-stall-benchmark";
    fs::remove_all(root);
    bench::makeSmallFileLibrary(root / "Music", files);

    SyncViewModel model(bench::servicesIn(root));
    bench::awaitPackagedRsync(model);
    model.chooseSource((root / "Music").string());

    std::vector<double> stalls, mirrors, plains;
    std::size_t lines = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round copies into new folders. A reused one would already hold the files, and there
        // would be little left to copy or log.
        plains.push_back(plainRsync(root / "Music", root / ("plain-" + std::to_string(round))));
        const ModelRun run = synchronize(model, root / ("mirror-" + std::to_string(round)));
        stalls.push_back(run.longestStallMs);
        mirrors.push_back(run.mirrorSeconds);
        // Overwritten each round, so the count printed is the last round's.
        lines = run.lines;
    }
    std::printf("%d files, %zu log lines, %d rounds\n", files, lines, rounds);
    std::printf("longest main-thread stall during the synchronization: median %.1f ms, worst %.1f ms\n",
        bench::median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    // A mirror median of 3.3 s beside a plain one of 3.0 s prints +10.0 %; a negative figure means
    // that the mirror was faster.
    std::printf("mirror run %.2f s, plain rsync -a --delete %.2f s (medians): %+.1f %%\n", bench::median(mirrors),
        bench::median(plains), (bench::median(mirrors) / bench::median(plains) - 1.0) * 100.0);
    // Takes the library, all the copies and the model's settings with it, as they all lie below
    // this folder.
    fs::remove_all(root);
    return 0;
}
