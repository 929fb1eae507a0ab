#include "CommandSession.h"
#include "config/SyncConfigurationValidator.h"
#include "engine/SyncEngineError.h"

#include <QTest>
#include <sys/stat.h>

namespace vellora {

using namespace testing;
using namespace cli;
namespace fs = std::filesystem;

namespace {

/// `count` files in `folder` that no source holds.
void addStrangers(const fs::path& folder, int count)
{
    fs::create_directories(folder / "Old");
    for (int index = 0; index < count; ++index)
        writeFile(folder / "Old" / ("track-" + std::to_string(index) + ".flac"), "old music");
}

} // namespace

/// A synchronization deletes no more than the confirmed check showed, deleting most of the
/// destination takes the user's explicit word, and the index's leftovers never travel.
class DeletionSafetyTest : public QObject {
    Q_OBJECT

    /// The headless commands over one folder pair.
    struct Session : CommandSession {
        fs::path source = folder.makeFolder("Music");
        fs::path destination = folder.makeFolder("Mirror");

        bool choose()
        {
            return run({"source", source.string()}) == 0 && run({"destination", destination.string()}) == 0;
        }
    };

private slots:
    void aMassDeletionNeedsTheExplicitWord_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("--yes alone") << QStringList{"sync", "--yes"} << "" << int(stoppedOrUsage) << false;
        QTest::newRow("y is not enough") << QStringList{"sync"} << "y" << int(stoppedOrUsage) << false;
        QTest::newRow("the word delete") << QStringList{"sync"} << "delete" << int(completed) << true;
        QTest::newRow("--yes --allow-mass-delete")
            << QStringList{"sync", "--yes", "--allow-mass-delete"} << "" << int(completed) << true;
    }

    // 30 of the destination's 33 files are not in the source.
    void aMassDeletionNeedsTheExplicitWord()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(bool, deleted);
        Session session;
        makeLibrary(session.source);
        QVERIFY(session.choose());
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        addStrangers(session.destination, 30);
        session.answers = {answer.toStdString()};

        std::vector<std::string> command;
        for (const QString& argument : arguments)
            command.push_back(argument.toStdString());
        QCOMPARE(session.run(command), status);
        QVERIFY(session.out.str().find("This synchronization deletes 30 of the 35 files at the destination.")
            != std::string::npos);
        QCOMPARE(fs::exists(session.destination / "Old"), !deleted);
        QCOMPARE(regularFileCount(session.destination), std::size_t(deleted ? 6 : 36));
    }

    // An empty source usually means a drive that is not there.
    void anEmptySourceEmptiesTheDestinationOnlyWhenAskedTo()
    {
        Session session;
        addStrangers(session.destination, 5);
        writeFile(session.source / "library.json", "[]");
        writeFile(session.source / ".DS_Store", "clutter");
        QVERIFY(session.choose());

        QCOMPARE(session.run({"check"}), int(failed));
        QVERIFY(session.out.str().ends_with(
            SyncConfigurationValidator::ValidationError(
                SyncConfigurationValidator::ValidationError::Case::sourceIsEmpty, session.source.string() + "/")
                .message()
            + "\n"));
        QCOMPARE(session.run({"sync", "--yes"}), int(failed));
        QCOMPARE(regularFileCount(session.destination), std::size_t(5));

        QCOMPARE(session.run({"sync", "--yes", "--allow-mass-delete"}), int(completed));
        QVERIFY(session.out.str().find("The source folder holds no files: this synchronization deletes every file at "
                                       "the destination (5).")
            != std::string::npos);
        QVERIFY(!fs::exists(session.destination / "Old"));
    }

    // The check showed no deletion; the source was emptied before the real mirror. The mirror
    // may delete nothing, fails, and the summary counts what it really deleted.
    void theMirrorDeletesNoMoreThanTheCheckShowed()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = folder.path() / "Music";
        makeLibrary(source);
        const fs::path destination = folder.makeFolder("Mirror");
        const fs::path armed = folder.path() / "armed";
        const auto rsync = makeStandInRsync(folder.path(),
            "case \" $* \" in *' --no-inc-recursive '*) if [ -e '" + armed.string() + "' ]; then rm -rf '"
                + source.string() + "'/Artist; fi ;; esac");
        SyncViewModel model(servicesIn(folder, keepAwake, rsync));
        QVERIFY(readyToCheck(model, source.string(), destination));
        QVERIFY(checkAndSynchronize(model));
        const std::size_t mirrored = regularFileCount(destination / "Artist");

        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.preview().deletedFiles.size(), std::size_t(0));
        writeFile(armed, "");
        model.startSynchronization();
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::synchronizationFailed);
        QCOMPARE(
            model.errorMessage().value_or(""), SyncEngineError(SyncEngineError::SourceChangedSinceCheck{}).message());
        QCOMPARE(regularFileCount(destination / "Artist"), mirrored);
        QCOMPARE(model.syncCompletedSummary().deletedFiles, std::int64_t(0));
        QVERIFY(!model.libraryIndexSyncSummary().newIndexPublished);
    }

    // Deletions that the check announced are counted as the mirror makes them.
    void theSummaryCountsTheMirrorsOwnDeletions()
    {
        Session session;
        makeLibrary(session.source);
        addStrangers(session.destination, 3);
        writeFile(session.destination / "._cover.jpg", "clutter");
        QVERIFY(session.choose());
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        const std::string out = session.out.str();
        QVERIFY2(out.find("Deleted files: 3\n") != std::string::npos, out.c_str());
        QVERIFY2(out.find("Deleted folders: 1\n") != std::string::npos, out.c_str());
        QVERIFY2(out.find("System cleanup: 1\n") != std::string::npos, out.c_str());
    }

    // A write of library.json that was killed leaves its temporary file: the next index run
    // removes it, and the mirror never carries one.
    void aLeftOverTemporaryIndexNeverTravels()
    {
        Session session;
        makeLibrary(session.source);
        writeFile(session.source / ".library.json.Ab12Cd", "half an index");
        writeFile(session.destination / ".library.json.Zz99Yy", "from an older mirror");
        writeFile(session.source / "Artist/.library.json.Ab12Cd", "an ordinary file of the library");
        QVERIFY(session.choose());
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        QVERIFY(!fs::exists(session.source / ".library.json.Ab12Cd"));
        QVERIFY(!fs::exists(session.destination / ".library.json.Ab12Cd"));
        QVERIFY(!fs::exists(session.destination / ".library.json.Zz99Yy"));
        QVERIFY(fs::exists(session.destination / "Artist/.library.json.Ab12Cd"));
        QVERIFY(fs::exists(session.destination / "library.json"));
    }

    // Opening it blocked until a writer came; now it is damaged and rebuilt.
    void aFifoInPlaceOfTheIndexDoesNotHang()
    {
        Session session;
        makeLibrary(session.source);
        QCOMPARE(::mkfifo((session.source / "library.json").c_str(), 0644), 0);
        QVERIFY(session.choose());
        QCOMPARE(session.run({"index"}), int(completed));
        QVERIFY(fs::is_regular_file(session.source / "library.json"));
    }

    // A settings file whose source reads as an option of rsync never reaches it as one.
    void aSourcePathThatReadsAsAnOptionIsRefused()
    {
        Session session;
        const fs::path logFile = session.folder.path() / "log";
        QVERIFY(session.choose());
        const fs::path settings = session.folder.path() / "settings/VelloraSync.Configuration";
        std::string saved = readFile(settings);
        const std::string quoted = "\"" + session.source.string() + "/\"";
        saved.replace(saved.find(quoted), quoted.size(), "\"--log-file=" + logFile.string() + "\"");
        writeFile(settings, saved);

        QCOMPARE(session.run({"check"}), int(failed));
        QCOMPARE(session.err.str(),
            SyncConfigurationValidator::ValidationError(
                SyncConfigurationValidator::ValidationError::Case::folderPathNotAbsolute,
                "--log-file=" + logFile.string())
                    .message()
                + "\n");
        QVERIFY(!fs::exists(logFile));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::DeletionSafetyTest)
#include "DeletionSafetyTest.moc"
