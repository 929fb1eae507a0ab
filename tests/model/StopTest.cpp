#include "ModelFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

// Declared before the first use: a declaration after it fails to compile in an optimised build.
Q_DECLARE_METATYPE(vellora::SyncOperationPhase)
Q_DECLARE_METATYPE(vellora::LibraryIndexSyncSummary)

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// Stop pressed in each step of a check and a synchronization, with a stand-in rsync that waits
/// in the chosen run until it is stopped.
class StopTest : public QObject {
    Q_OBJECT

    struct Setup {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        std::string source;
        fs::path destination;
        // The bytes of one mirrored track before any run, against which musicIsIntact() compares.
        std::string keptTrack;

        Setup()
        {
            source = makeLibrary(folder.path() / "Music");
            destination = folder.makeFolder("Mirror");
            fs::create_directories(destination / "Artist/Album A");
            // Album A is already in the mirror, so a stopped run has something it could spoil.
            // Album B is left out on purpose: its absence later shows that no mirroring took
            // place.
            fs::copy_file(
                fs::path(source) / "Artist/Album A/01 First.flac", destination / "Artist/Album A/01 First.flac");
            fs::copy_file(
                fs::path(source) / "Artist/Album A/02 Second.flac", destination / "Artist/Album A/02 Second.flac");
            keptTrack = readFile(destination / "Artist/Album A/01 First.flac");
            // This text could not come from a generated index, so finding it again proves that the
            // file was neither removed nor replaced.
            writeFile(destination / "library.json", "previous index");
            // One deletion to confirm again just before the mirror.
            writeFile(folder.makeFolder("Mirror/Old Album") / "01 Gone.flac", "no longer in the library");
        }

        // The file the slow rsync leaves when its chosen run starts. Its existence marks the
        // moment to stop, and processIsAlive() uses it afterwards to look for the process.
        fs::path pidFile() const { return folder.path() / "slow.pid"; }

        // The source holds the same bytes for this track, so the check passes whether or not the
        // mirror run had already reached it. It fails when the track is cut short or altered.
        bool musicIsIntact() const { return readFile(destination / "Artist/Album A/01 First.flac") == keptTrack; }
    };

    /// Waits until the stand-in rsync is in its slow run and the model has heard what the run
    /// told it before (`heard`), then presses Stop.
    static bool stopWhenSlowRunStarts(
        SyncViewModel& model, const fs::path& pidFile, const std::function<bool()>& heard = [] { return true; })
    {
        if (!QTest::qWaitFor([&] { return fs::exists(pidFile) && heard(); }, 30000))
            return false;
        model.stop();
        return true;
    }

private slots:
    void stopDuringTheCheck()
    {
        // Declared before the model, so the temporary folder is removed only after the model has
        // been destroyed.
        Setup setup;
        SyncViewModel model(servicesIn(setup.folder, setup.keepAwake, makeSlowRsync(setup.folder.path(), "dry-run")));
        QVERIFY(readyToCheck(model, setup.source, setup.destination));
        model.startCheck();
        QVERIFY(stopWhenSlowRunStarts(model, setup.pidFile()));
        // The title changes within stop() itself. The final title comes only when the run has
        // really ended.
        QCOMPARE(model.progressTitle(), std::string("Stopping check\u2026"));
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.progressTitle(), std::string("Check stopped"));
        QCOMPARE(model.progressLines().back(), std::string("Check was stopped by the user."));
        // A stopped check counts as no check: what had been found up to then is not shown as a
        // preview.
        QVERIFY(!model.hasChecked());
        QVERIFY(!model.preview().hasChanges());
        QVERIFY(!model.errorMessage());
        // Stopping must end the rsync process too, not merely stop listening to it.
        QVERIFY(!processIsAlive(setup.pidFile()));
        QVERIFY(setup.musicIsIntact());
    }

    // The stop comes as rsync's last lines arrive, when it may already have ended: the check
    // must not be offered anyway, or "sync" would go on to synchronize.
    void aStopAsTheCheckEndsStillStopsIt()
    {
        Setup setup;
        SyncViewModel model(servicesIn(setup.folder, setup.keepAwake));
        QVERIFY(readyToCheck(model, setup.source, setup.destination));
        // Only the lines just added are looked at: with first 10 and count 3 these are 10, 11 and
        // 12. The line "total size is" belongs to rsync's closing statistics, so the stop falls at
        // the very end of the run.
        connect(&model, &SyncViewModel::progressLinesAppended, this, [&model](qsizetype first, qsizetype count) {
            for (auto index = first; index < first + count; ++index)
                if (model.progressLines()[static_cast<std::size_t>(index)].starts_with("total size is"))
                    model.stop();
        });
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.progressTitle(), std::string("Check stopped"));
        QVERIFY(!model.hasChecked());
        QVERIFY(!model.canStartSynchronization());
    }

    void stopInEachPhase_data()
    {
        QTest::addColumn<QString>("slowRun");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<SyncOperationPhase>("stoppedPhase");
        QTest::addColumn<SyncOperationPhase>("outcome");
        QTest::addColumn<LibraryIndexSyncSummary>("indexSteps");

        // The packaged rsync's version read cannot be stopped, but nothing after it runs: not
        // the scan, nor anything that would touch the destination. (The version is read once
        // per file: the stand-in is changed after the check, as an upgrade would.)
        QTest::newRow("rsync checks") << "version" << 2 << SyncOperationPhase::preparing
                                      << SyncOperationPhase::synchronizationStopped << LibraryIndexSyncSummary{};
        QTest::newRow("invalidation") << "invalidation" << 1 << SyncOperationPhase::invalidatingIndex
                                      << SyncOperationPhase::synchronizationStopped
                                      << LibraryIndexSyncSummary{true, false, false, 2, 3};
        QTest::newRow("mirror") << "mirror" << 1 << SyncOperationPhase::synchronizing
                                << SyncOperationPhase::synchronizationStopped
                                << LibraryIndexSyncSummary{true, true, false, 2, 3};
        QTest::newRow("publication") << "publication" << 1 << SyncOperationPhase::publishingIndex
                                     << SyncOperationPhase::synchronizationStopped
                                     << LibraryIndexSyncSummary{true, true, false, 2, 3};
        QTest::newRow("confirmation of the deletions")
            << "dry-run" << 2 << SyncOperationPhase::generatingIndex << SyncOperationPhase::synchronizationStopped
            << LibraryIndexSyncSummary{true, false, false, 2, 3};
        QTest::newRow("verification") << "dry-run" << 3 << SyncOperationPhase::verifying
                                      << SyncOperationPhase::verificationStopped
                                      << LibraryIndexSyncSummary{true, true, true, 2, 3};
    }

    void stopInEachPhase()
    {
        QFETCH(QString, slowRun);
        QFETCH(int, occurrence);
        QFETCH(SyncOperationPhase, stoppedPhase);
        QFETCH(SyncOperationPhase, outcome);
        QFETCH(LibraryIndexSyncSummary, indexSteps);
        Setup setup;
        const fs::path rsync = makeSlowRsync(setup.folder.path(), slowRun.toStdString(), occurrence);
        SyncViewModel model(servicesIn(setup.folder, setup.keepAwake, rsync));
        QVERIFY(readyToCheck(model, setup.source, setup.destination));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(model.hasChecked());
        if (slowRun == "version")
            fs::last_write_time(rsync, fs::last_write_time(rsync) + std::chrono::seconds(1));

        model.startSynchronization();
        QVERIFY(stopWhenSlowRunStarts(model, setup.pidFile(), [&] { return model.syncPhase() == stoppedPhase; }));
        QCOMPARE(model.progressTitle(), std::string("Stopping synchronization\u2026"));
        // Reading the version cannot be stopped: it ends by itself.
        if (slowRun == "version")
            letSlowRunGoOn(setup.folder.path());
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(model.syncPhase(), outcome);
        const bool duringVerification = outcome == SyncOperationPhase::verificationStopped;
        QCOMPARE(model.progressTitle(),
            std::string(duringVerification ? "Verification stopped" : "Synchronization stopped"));
        QCOMPARE(model.progressLines().back(),
            std::string(duringVerification ? "Synchronization completed, but verification was stopped by the user."
                                           : "Synchronization was stopped by the user."));
        QVERIFY(!model.errorMessage());
        QCOMPARE(model.libraryIndexSyncSummary(), indexSteps);
        QVERIFY(!model.isSyncing());
        QCOMPARE(*setup.keepAwake.held, 0);
        QVERIFY(!processIsAlive(setup.pidFile()));
        QVERIFY(setup.musicIsIntact());
        if (!indexSteps.previousIndexRemoved)
            QCOMPARE(readFile(setup.destination / "library.json"), std::string("previous index"));
        QVERIFY(!model.canStartSynchronization());
    }

    // Stop ends a run at once, its library scan too: the scan reads no further folder and
    // writes nothing.
    void stopDuringTheIndexScanEndsItAndRunsNothing()
    {
        Setup setup;
        SyncViewModelServices services = servicesIn(setup.folder, setup.keepAwake);
        auto reads = std::make_shared<std::atomic<int>>(0);
        services.runs.sourceIndexGenerator = LocalLibraryManifestGenerator(
            [reads](const LocalAudioFileCandidate& candidate, const std::stop_token& stop) {
                ++*reads;
                // Each file takes until the stop; a scan that missed it goes on after a minute.
                std::mutex lock;
                std::unique_lock held(lock);
                std::condition_variable_any().wait_for(held, stop, std::chrono::minutes(1), [] { return false; });
                return LocalLibraryManifestGenerator::defaultFileReader(candidate, stop);
            },
            setup.folder.path() / "cache");
        SyncViewModel model(std::move(services));
        QVERIFY(readyToCheck(model, setup.source, setup.destination));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        model.startSynchronization();
        QVERIFY(QTest::qWaitFor(
            [&] { return reads->load() > 0 && model.syncPhase() == SyncOperationPhase::generatingIndex; }, 30000));
        model.stop();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.syncPhase(), SyncOperationPhase::synchronizationStopped);
        QCOMPARE(model.outcome()->kind, FlowOutcome::Kind::stopped);
        QCOMPARE(model.libraryIndexSyncSummary(), LibraryIndexSyncSummary{});
        QVERIFY2(reads->load() < 4, "the library has four tracks in three folders");
        QVERIFY(!fs::exists(fs::path(setup.source) / "library.json"));
        QCOMPARE(readFile(setup.destination / "library.json"), std::string("previous index"));
        QVERIFY(!fs::exists(setup.destination / "Artist/Album B"));
        QCOMPARE(*setup.keepAwake.held, 0);
    }

    void stopWithNothingRunningChangesNothing()
    {
        Setup setup;
        SyncViewModel model(servicesIn(setup.folder, setup.keepAwake));
        // The spy would record a change to any field, so a count of 0 covers titles, phases and
        // log lines alike.
        QSignalSpy changes(&model, &SyncViewModel::fieldChanged);
        model.stop();
        QCOMPARE(changes.count(), 0);
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::StopTest)
#include "StopTest.moc"
