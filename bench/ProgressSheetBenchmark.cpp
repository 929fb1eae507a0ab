// Feeds 200,000 log lines to the progress sheet in 50 ms batches, as a large synchronization
// does, and reports the main thread's time per batch (append, layout and paint) at the end of
// the run, and the process's peak memory.
#include "model/SyncViewModel.h"
#include "views/ProgressLogModel.h"
#include "views/SyncProgressView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

// Builds the model, the log model and the sheet on the main thread and pushes batches through them
// one after another, timing each. Only the last 20 batches are summarised, because that is when
// the log is longest.
int main(int argc, char** argv)
{
    using namespace vellora;
    // An explicitly chosen platform is kept. This has to come before QApplication is constructed,
    // since that is when Qt reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int totalLines = argc > 1 ? std::stoi(argv[1]) : 200000;
    const int linesPerBatch = argc > 2 ? std::stoi(argv[2]) : 1000;

    // No rsync path is given: no run is started here, and the lines are handed to the model
    // directly.
    SyncViewModelServices services = SyncViewModelServices::inFolder("/nonexistent-settings", std::nullopt);
    services.watchesVolumes = false;
    SyncViewModel model(std::move(services));
    ProgressLogModel log(model.progressLines());
    QObject::connect(&model, &SyncViewModel::progressLinesAppended, &log, &ProgressLogModel::linesAppended);
    SyncProgressView view([] {}, [] {});
    view.setLog(&log);
    view.resize(800, 520);
    view.show("Synchronizing\u2026", true, 0.5, QStringLiteral("100000 / 200000 files"));
    view.QWidget::show();
    QApplication::processEvents();

    std::vector<double> batchMilliseconds;
    int written = 0;
    while (written < totalLines) {
        std::vector<std::string> batch;
        for (int index = 0; index < linesPerBatch && written < totalLines; ++index, ++written)
            batch.push_back(">f+++++++++|Artist " + std::to_string(written / 200) + "/Album "
                + std::to_string(written / 10) + "/" + std::to_string(written % 10)
                + " A track with a fairly long title.flac");
        // Started after the strings are built, so that making them is not counted.
        QElapsedTimer timer;
        timer.start();
        // As a run's lines reach the model.
        static_cast<RunEvents&>(model).logged(batch);
        // repaint() paints at once instead of queueing a paint. The rounds of event processing
        // then run work that was posted meanwhile, including events that earlier events post,
        // within this batch's time.
        view.repaint();
        for (int round = 0; round < 10; ++round)
            QApplication::processEvents();
        batchMilliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // Layout done in the background of the event loop counts too: let it finish and time it.
    QElapsedTimer settling;
    settling.start();
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    const double settleMilliseconds = static_cast<double>(settling.nsecsElapsed()) / 1e6;
    // Shorter runs use what they have: 3 batches give a tail of 3.
    const auto tail = static_cast<std::ptrdiff_t>(std::min<std::size_t>(20, batchMilliseconds.size()));
    const std::vector<double> last(batchMilliseconds.end() - tail, batchMilliseconds.end());
    std::vector<double> sorted = last;
    std::sort(sorted.begin(), sorted.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // With 20 values the median is the one at index 10, the upper of the middle two. The last
    // field tells whether the view followed the log to its end.
    std::printf("%d lines in batches of %d: last 20 batches median %.2f ms, worst %.2f ms; settling afterwards "
                "%.2f ms; peak memory %.0f MB; last line in view: %s\n",
        totalLines, linesPerBatch, sorted[sorted.size() / 2], sorted.back(), settleMilliseconds,
        static_cast<double>(usage.ru_maxrss) / 1024.0,
        view.log()->visualRect(log.index(log.rowCount() - 1)).intersects(view.log()->viewport()->rect()) ? "yes"
                                                                                                         : "no");
    return 0;
}
