#include "ModelFixture.h"
#include "engine/KeptVersions.h"

#include <QTest>
#include <algorithm>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// What a synchronization keeps of what it deletes or replaces, with the real rsync onto a
/// local folder.
class KeptVersionsFlowTest : public QObject {
    Q_OBJECT

    /// The one run folder the destination keeps.
    static fs::path onlyRun(const fs::path& destination)
    {
        std::vector<fs::path> runs;
        for (const auto& entry : fs::directory_iterator(destination / KeptVersions::folderName))
            runs.push_back(entry.path());
        return runs.size() == 1 ? runs.front() : fs::path();
    }

    static std::vector<SummaryRow> previewRows(const SyncViewModel& model)
    {
        return summaryRows(
            model.preview().summary(), std::nullopt, SummaryWording::preview,
            [](std::int64_t count) { return std::to_string(count); }, std::nullopt,
            model.keptVersionsNote(SummaryWording::preview));
    }

private slots:
    // A deleted album and a replaced track are found under the run's folder byte for byte; the
    // clutter cleaned up is not kept; the versions folder is never mirrored, deleted or counted.
    void deletedAndReplacedFilesAreKeptUnderTheRunsFolder()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        QVERIFY(checkAndSynchronize(model));
        QVERIFY2(!fs::exists(destination / KeptVersions::folderName), "nothing was deleted or replaced");

        const std::string album = readFile(destination / "Artist/Album B/01 Only.flac");
        const std::string before = readFile(destination / "Artist/notes.txt");
        fs::remove_all(source / "Artist/Album B");
        writeFile(source / "Artist/notes.txt", "new liner notes, longer than before");
        writeFile(destination / "Artist/._notes.txt", "clutter");
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(std::ranges::count(previewRows(model), SummaryRow{"Files to delete", "1 (kept 90 days)"}) == 1);
        QVERIFY(std::ranges::count(previewRows(model), SummaryRow{"Modified files", "1 (kept 90 days)"}) == 1);
        QVERIFY2(model.syncConfirmationMessage().find("can be recovered until ") != std::string::npos,
            model.syncConfirmationMessage().c_str());
        model.startSynchronization();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);

        const fs::path run = onlyRun(destination);
        QVERIFY(KeptVersions::runTime(run.filename().string()));
        QCOMPARE(readFile(run / "Artist/Album B/01 Only.flac"), album);
        QCOMPARE(readFile(run / "Artist/notes.txt"), before);
        QVERIFY(!fs::exists(run / "Artist/._notes.txt"));
        QVERIFY(!fs::exists(destination / "Artist/Album B"));
        const std::string where = std::string(KeptVersions::folderName) + "/" + run.filename().string();
        QVERIFY2(logOf(model).contains(("Kept 2 deleted or replaced files in " + where + " for 90 days").c_str()),
            logOf(model));
        QCOMPARE(model.keptVersionsNote(SummaryWording::completed), std::optional("kept in " + where));

        // Never mirrored, deleted or counted: the next check finds nothing to do.
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(!model.preview().hasChanges());
        QVERIFY(fs::exists(run / "Artist/Album B/01 Only.flac"));
        QCOMPARE(mirroredFilesOf(destination).count, mirroredFilesOf(source).count);
    }

    // Runs older than the retention go at the start of a synchronization, oldest first and
    // logged, but never the last runs; with versions off nothing new is kept.
    void retentionPrunesAtTheStartAndOffKeepsNothing()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        const fs::path versions = destination / KeptVersions::folderName;
        for (const char* run : {"2020-01-01 080000", "2020-02-01 080000", "2020-03-01 080000", "2020-04-01 080000",
                 "2020-05-01 080000", "2020-06-01 080000"}) {
            fs::create_directories(versions / run / "Artist");
            writeFile(versions / run / "Artist/old.flac", "old");
        }
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        QVERIFY(checkAndSynchronize(model));
        QVERIFY(!fs::exists(versions / "2020-01-01 080000"));
        QVERIFY(!fs::exists(versions / "2020-02-01 080000"));
        QVERIFY(fs::exists(versions / "2020-03-01 080000/Artist/old.flac"));
        QVERIFY2(logOf(model).contains(
                     "Removed the files kept from the synchronization of 2020-01-01 080000 (older than 90 days)"),
            logOf(model));

        QVERIFY(!model.setKeptVersionDays(10));
        QVERIFY(model.setKeptVersionDays(0));
        QCOMPARE(model.keptVersionDays(), std::int64_t{0});
        fs::remove_all(source / "Artist/Album B");
        QVERIFY(checkAndSynchronize(model));
        QVERIFY(!fs::exists(destination / "Artist/Album B"));
        for (const auto& entry : fs::recursive_directory_iterator(versions))
            QVERIFY2(entry.path().filename() != "01 Only.flac", entry.path().c_str());
        QCOMPARE(model.keptVersionsNote(SummaryWording::completed), std::optional<std::string>());
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::KeptVersionsFlowTest)
#include "KeptVersionsFlowTest.moc"
