/*
 * Runs the model's index creation on a small real library and follows what the user sees: progress
 * title, lines and the status row. One test creates the index, repeats it unchanged, then reads it
 * back from disk, also with a second model. The other replaces the generator's file reader with
 * one that can hold a scan open, so that a stop lands in the middle of it. Creation and refreshing
 * end in the event loop, hence the waits before results are compared.
 */
#include "ModelFixture.h"

#include <QTest>
#include <atomic>
#include <thread>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// "Create Index in Source Library" on a real library.
class SourceIndexFlowTest : public QObject {
    Q_OBJECT

private slots:
    void createsThenFindsTheIndexCurrent()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string source = makeLibrary(folder.path() / "Music");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QCOMPARE(model.sourceIndexStatusText(), std::string("Creates or updates library.json in the source folder"));
        model.chooseSource(source);
        QVERIFY(model.canCreateSourceIndex());

        model.createSourceIndex();
        QVERIFY(model.isIndexingSource());
        QVERIFY(model.showProgress());
        // While the index is being made the other flows are locked out, and so is a second
        // creation.
        QVERIFY(!model.canCheck() && !model.canStartSynchronization() && !model.canCreateSourceIndex());
        QCOMPARE(model.sourceIndexStatusText(), model.progressTitle());
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.progressTitle(), std::string("Library index created"));
        QCOMPARE(model.progressLines(),
            (ProgressLines{"\u2014 Scanning source music library \u2014",
                "Library index created \u00B7 2 releases \u00B7 3 tracks",
                "1 folder skipped \u00B7 missing Release MBID"}));
        QCOMPARE(model.sourceIndexStatusText(), std::string("2 releases \u00B7 3 tracks \u00B7 1 folder skipped"));
        QVERIFY(fs::exists(fs::path(source) / "library.json"));
        QVERIFY(!model.errorMessage());

        model.createSourceIndex();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.progressTitle(), std::string("Library index is already up to date"));
        QVERIFY(model.progressLines()[1].starts_with("Library index is already up to date \u00B7 2 releases"));
        // The second run finds the same library, so it still gives a summary but reports that
        // library.json was not updated.
        QVERIFY(!model.sourceIndexSummary()->indexWasUpdated);

        // Choosing a source drops the summary, even when it is the same folder, so the row's next
        // text can only come from library.json.
        model.chooseSource(source);
        QVERIFY(!model.sourceIndexSummary());

        // The row says what the index holds also after a restart, read from library.json (which
        // does not list skipped folders).
        model.refreshSourceIndexOnDisk();
        // The refresh finishes later, so the text is polled. It lacks the "1 folder skipped" that
        // the summary gave.
        QTRY_COMPARE(model.sourceIndexStatusText(), std::string("2 releases \u00B7 3 tracks"));
        // This model shares the settings folder and never has chooseSource() called, so it must
        // find the source in the saved settings.
        SyncViewModel restarted(servicesIn(folder, keepAwake));
        restarted.refreshSourceIndexOnDisk();
        QTRY_COMPARE(restarted.sourceIndexStatusText(), std::string("2 releases \u00B7 3 tracks"));
        // A damaged index holds nothing to count: the row says what the index does again.
        writeFile(fs::path(source) / "library.json", "damaged");
        restarted.refreshSourceIndexOnDisk();
        QTRY_COMPARE(
            restarted.sourceIndexStatusText(), std::string("Creates or updates library.json in the source folder"));
    }

    void stopEndsTheScanAndKeepsThePreviousSummary()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string source = makeLibrary(folder.path() / "Music");
        SyncViewModelServices services = servicesIn(folder, keepAwake);
        // The reader is called during the scan and shares these flags with the test, so they are
        // atomic, and held by shared_ptr because the reader keeps its own copies.
        auto reading = std::make_shared<std::atomic<bool>>(false);
        auto waitForStop = std::make_shared<std::atomic<bool>>(false);
        services.runs.sourceIndexGenerator = LocalLibraryManifestGenerator(
            [reading, waitForStop](const LocalAudioFileCandidate& candidate, const std::stop_token& stop) {
                *reading = true;
                // With `waitForStop` false, as in the first scan, the loop is skipped and the file
                // is read normally; otherwise the reader stays here until the stop is requested.
                while (*waitForStop && !stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return LocalLibraryManifestGenerator::defaultFileReader(candidate, stop);
            },
            folder.path() / "cache");
        SyncViewModel model(std::move(services));
        model.chooseSource(source);
        model.createSourceIndex();
        QVERIFY(waitUntilIdle(model));
        const auto firstSummary = model.sourceIndexSummary();
        QVERIFY(firstSummary);
        const fs::path changed = fs::path(source) / "Artist/Album B/01 Only.flac";
        // A new modification time gives the second scan a file to read again; with nothing to
        // read, `reading` would stay false and the wait below would run out.
        fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::hours(1));

        *waitForStop = true;
        *reading = false;
        // Both flags are set before the start, since a later reset of `reading` could wipe out the
        // reader's signal.
        model.createSourceIndex();
        // Stop is pressed only once a reader has been entered, so it meets a scan under way rather
        // than one not yet begun or already over.
        QVERIFY(QTest::qWaitFor([&] { return reading->load(); }, 30000));
        model.stop();
        QCOMPARE(model.progressTitle(), std::string("Stopping library scan\u2026"));
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.progressTitle(), std::string("Index creation stopped"));
        QCOMPARE(model.progressLines().back(), std::string("Index creation was stopped by the user."));
        // A stopped scan has no result of its own, so the row goes on showing the first run's
        // counts.
        QCOMPARE(model.sourceIndexSummary(), firstSummary);
        QVERIFY(!model.errorMessage());
        QCOMPARE(model.sourceIndexStatusText(), std::string("2 releases \u00B7 3 tracks \u00B7 1 folder skipped"));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::SourceIndexFlowTest)
#include "SourceIndexFlowTest.moc"
