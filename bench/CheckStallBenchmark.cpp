// Checks a library of N small files against an empty destination in the main window, offscreen,
// so the preview lists N new files, and reports the main thread's longest stall during the check
// (a 1 ms timer that should tick on time), the check's wall time and the process's peak memory.
#include "ModelBenchmark.h"
#include "app/ContentView.h"
#include "engine/BundledRsync.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    using namespace vellora;
    namespace fs = std::filesystem;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int files = argc > 1 ? std::stoi(argv[1]) : 100000;
    const fs::path root = fs::temp_directory_path() / "vellora-check-stall-benchmark";
    fs::remove_all(root);
    bench::makeSmallFileLibrary(root / "Music", files);
    fs::create_directories(root / "Empty");

    ContentView window(std::make_unique<SyncViewModel>(bench::servicesIn(root)), QUrl("https://example.org"));
    window.resize(900, 960);
    window.show();
    SyncViewModel& model = window.model();
    bench::awaitPackagedRsync(model);
    model.chooseSource((root / "Music").string());
    model.chooseLocalDestination((root / "Empty").string());
    // The window's first layout and paint are not the check's.
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window was not shown");
    QTest::qWait(200);

    bench::StallMeter stalls;
    QElapsedTimer check;
    check.start();
    stalls.start();
    model.startCheck();
    bench::waitUntilIdle(model);
    const double seconds = static_cast<double>(check.nsecsElapsed()) / 1e9;
    // The window lays out and paints what the check found after it ends: that counts too.
    QEventLoop settling;
    QTimer::singleShot(500, &settling, &QEventLoop::quit);
    settling.exec();
    stalls.stop();
    if (!model.hasChecked())
        throw std::runtime_error("check failed: " + model.errorMessage().value_or(""));

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%d files: the preview lists %zu new files and %zu new folders\n", files,
        model.preview().newFiles.size(), model.preview().newFolders.size());
    std::printf("check %.2f s, longest main-thread stall %.1f ms (ending %.2f s into the check), peak memory %.0f MB\n",
        seconds, stalls.longestMs(), stalls.longestEndedAtMs() / 1000.0, static_cast<double>(usage.ru_maxrss) / 1024.0);
    fs::remove_all(root);
    return 0;
}
