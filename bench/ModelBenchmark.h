#pragma once

// What the benchmarks through the view model share: a library of small files, a model with the
// packaged rsync, a wait that runs the real event loop, a 1 ms timer whose lateness is the time
// the main thread was busy elsewhere, and medians of timings.
#include "engine/BundledRsync.h"
#include "model/SyncViewModel.h"
#include "platform/processes/ChildProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellora::bench {

/// `files` files of 8 KB in album folders of ten, artists of twenty albums.
inline void makeSmallFileLibrary(const std::filesystem::path& root, int files)
{
    const std::string contents(8192, 'x');
    for (int index = 0; index < files; ++index) {
        const std::filesystem::path folder
            = root / ("Artist " + std::to_string(index / 200)) / ("Album " + std::to_string(index / 10));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / ("Track " + std::to_string(index) + ".dat"), std::ios::binary) << contents;
    }
}

/// Settings in `root`/settings, the packaged rsync, no volume watching and no keeping awake.
inline SyncViewModelServices servicesIn(const std::filesystem::path& root)
{
    SyncViewModelServices services = SyncViewModelServices::inFolder(root / "settings", BundledRsync::executablePath());
    services.watchesVolumes = false;
    services.beginKeepAwake = nullptr;
    return services;
}

/// Waits until the model has found the packaged rsync usable.
inline void awaitPackagedRsync(SyncViewModel& model)
{
    model.refreshLocalRsyncStatus();
    if (!QTest::qWaitFor([&] { return model.localRsyncStatus().status == LocalRsyncStatus::Case::available; }, 30000))
        throw std::runtime_error("the packaged rsync is not usable");
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The seconds a program takes to its end; throws when it fails.
inline double timedRun(const std::string& program, const std::vector<std::string>& arguments)
{
    const auto start = std::chrono::steady_clock::now();
    auto child = ChildProcess::start(program, arguments);
    child.readOutputToEnd();
    if (child.reap() != 0)
        throw std::runtime_error(program + " failed");
    return secondsSince(start);
}

template <typename Value> Value median(std::vector<Value> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Runs the event loop until the flow ends. (QTest's waiting sleeps 10 ms between rounds,
/// which would show up as stalls of its own.)
inline void waitUntilIdle(SyncViewModel& model)
{
    QEventLoop loop;
    QObject::connect(&model, &SyncViewModel::operationFinished, &loop, &QEventLoop::quit);
    if (model.isBusy())
        loop.exec();
}

/// Runs a check to its end; throws when it fails.
inline void check(SyncViewModel& model)
{
    model.startCheck();
    waitUntilIdle(model);
    if (!model.hasChecked())
        throw std::runtime_error("check failed: " + model.errorMessage().value_or(""));
}

/// A timer due every millisecond on the main thread while it runs.
class StallMeter {
public:
    StallMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const double gap = static_cast<double>(m_sinceTick.nsecsElapsed()) / 1e6 - 1.0;
            if (gap > m_longestMs)
                m_longestEndedAtMs = static_cast<double>(m_sinceStart.nsecsElapsed()) / 1e6;
            m_longestMs = std::max(m_longestMs, gap);
            m_sinceTick.restart();
        });
    }

    void start()
    {
        m_longestMs = 0;
        m_sinceStart.start();
        m_sinceTick.start();
        m_ticker.start();
    }

    void stop() { m_ticker.stop(); }

    double longestMs() const { return m_longestMs; }
    /// When the longest stall ended, counted from start().
    double longestEndedAtMs() const { return m_longestEndedAtMs; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
    double m_longestEndedAtMs = 0;
};

} // namespace vellora::bench
