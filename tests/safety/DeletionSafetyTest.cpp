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

/// The test library synchronized to "Mirror" by a model whose rsync, once armed, removes
/// `removedBeforeTheMirror` from the source right before the real mirror starts: a source that
/// changes after the check.
struct SynchronizedLibrary {
    TemporaryFolder folder;
    KeepAwakeProbe keepAwake;
    fs::path source = folder.path() / "Music";
    fs::path destination = folder.makeFolder("Mirror");
    fs::path armed = folder.path() / "armed";
    std::unique_ptr<SyncViewModel> model;

    /// Whether the first synchronization completed and verified.
    bool synchronize(const std::string& removedBeforeTheMirror = "")
    {
        makeLibrary(source);
        const auto rsync = removedBeforeTheMirror.empty()
            ? BundledRsync::executablePath()
            : makeStandInRsync(folder.path(),
                "case \" $* \" in *' --no-inc-recursive '*) if [ -e '" + armed.string() + "' ]; then rm -rf '"
                    + (source / removedBeforeTheMirror).string() + "'; fi ;; esac");
        model = std::make_unique<SyncViewModel>(servicesIn(folder, keepAwake, rsync));
        return readyToCheck(*model, source.string(), destination) && checkAndSynchronize(*model);
    }

    bool check()
    {
        model->startCheck();
        return waitUntilIdle(*model);
    }

    /// Synchronizes what the last check found; with `armedToRemove`, the source changes as it starts.
    bool synchronizeChecked(bool armedToRemove)
    {
        if (armedToRemove)
            writeFile(armed, "");
        model->startSynchronization();
        return waitUntilIdle(*model);
    }
};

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
        // What a confirmed mass deletion deleted can still be brought back.
        QCOMPARE(fs::exists(session.destination / ".vellora-versions"), deleted);
        if (deleted)
            QVERIFY2(session.out.str().find("can be recovered until ") != std::string::npos, session.out.str().c_str());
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
        SynchronizedLibrary library;
        QVERIFY(library.synchronize("Artist"));
        const SyncViewModel& model = *library.model;
        const std::size_t mirrored = regularFileCount(library.destination / "Artist");
        // Something to copy, so that the mirror runs.
        writeFile(library.source / "Artist/more notes.txt", "more liner notes");

        QVERIFY(library.check());
        QCOMPARE(model.preview().newFiles.size(), std::size_t(1));
        QCOMPARE(model.preview().deletedFiles.size(), std::size_t(0));
        QVERIFY(library.synchronizeChecked(true));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::synchronizationFailed);
        QCOMPARE(
            model.errorMessage().value_or(""), SyncEngineError(SyncEngineError::SourceChangedSinceCheck{}).message());
        QCOMPARE(regularFileCount(library.destination / "Artist"), mirrored);
        QCOMPARE(model.syncCompletedSummary().deletedFiles, std::int64_t(0));
        QVERIFY(!model.libraryIndexSyncSummary().newIndexPublished);
    }

    // The check showed no deletion; a track left the source before the confirmation. The
    // refusal comes before anything at the destination changes: its index stays too.
    void aRefusedSynchronizationLeavesTheDestinationsIndex()
    {
        SynchronizedLibrary library;
        QVERIFY(library.synchronize());
        const SyncViewModel& model = *library.model;
        writeFile(library.source / "Artist/more notes.txt", "more liner notes");
        writeFile(library.destination / "library.json", "an earlier index");
        QVERIFY(library.check());
        QCOMPARE(model.preview().deletedFiles.size(), std::size_t(0));
        fs::remove(library.source / "Unknown/01 Mystery.flac");
        QVERIFY(library.synchronizeChecked(false));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::synchronizationFailed);
        QCOMPARE(model.errorMessage().value_or(""),
            SyncEngineError(SyncEngineError::SourceChangedSinceCheck{{"Unknown/01 Mystery.flac"}}).message());
        QCOMPARE(readFile(library.destination / "library.json"), "an earlier index");
        QVERIFY(!model.libraryIndexSyncSummary().previousIndexRemoved);
        QVERIFY(fs::exists(library.destination / "Unknown/01 Mystery.flac"));
        QVERIFY(!fs::exists(library.destination / "Artist/more notes.txt"));
    }

    // The check showed notes.txt to delete; before the confirmation the source got it back and lost
    // a track. Before, the mirror deleted the track, which the check never listed.
    void onlyTheConfirmedPathsAreDeleted()
    {
        SynchronizedLibrary library;
        QVERIFY(library.synchronize());
        const SyncViewModel& model = *library.model;
        const fs::path& source = library.source;
        const fs::path& destination = library.destination;

        fs::rename(source / "Artist/notes.txt", library.folder.path() / "notes.txt");
        QVERIFY(library.check());
        QCOMPARE(model.preview().deletedFiles, std::vector<std::string>{"Artist/notes.txt"});
        fs::rename(library.folder.path() / "notes.txt", source / "Artist/notes.txt");
        fs::remove(source / "Unknown/01 Mystery.flac");
        QVERIFY(library.synchronizeChecked(false));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::synchronizationFailed);
        QCOMPARE(model.errorMessage().value_or(""),
            SyncEngineError(SyncEngineError::SourceChangedSinceCheck{{"Unknown/01 Mystery.flac"}}).message());
        QVERIFY(model.errorMessage()->ends_with(" Not in the check: Unknown/01 Mystery.flac."));
        QVERIFY(fs::exists(destination / "Unknown/01 Mystery.flac"));
        QVERIFY(fs::exists(destination / "Artist/notes.txt"));
        QVERIFY(fs::exists(destination / "library.json"));
    }

    // A check of clutter alone (a drive a Mac touched) allowed as many deletions of anything:
    // an album that left the source as the mirror started lost its files. Now the mirror stops at
    // the first deletion that is not the check's.
    void clutterDoesNotOpenTheDoor()
    {
        SynchronizedLibrary library;
        QVERIFY(library.synchronize("Artist/Album A"));
        const SyncViewModel& model = *library.model;
        const fs::path& destination = library.destination;
        for (int index = 0; index < 10; ++index)
            writeFile(destination / "Unknown" / ("._" + std::to_string(index) + ".flac"), "resource fork");

        QVERIFY(library.check());
        QCOMPARE(model.preview().summary().systemCleanup, std::int64_t(10));
        QCOMPARE(model.preview().summary().deletedFiles, std::int64_t(0));
        QVERIFY(!model.massDeletion());
        QVERIFY(library.synchronizeChecked(true));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::synchronizationFailed);
        QVERIFY2(model.errorMessage().value_or("").find(" Not in the check: Artist/Album A/") != std::string::npos,
            model.errorMessage().value_or("").c_str());
        QVERIFY(!model.libraryIndexSyncSummary().newIndexPublished);
        QVERIFY(fs::exists(destination / "Artist/Album B/01 Only.flac"));
    }

    void everyItemIsCountedAlike_data()
    {
        QTest::addColumn<bool>("sourceOfLinks");
        QTest::newRow("a source of links, a destination of files to delete") << true;
        QTest::newRow("a drive root with a Spotlight index") << false;
    }

    // Links were not counted as new files, hiding that 30 of 30 files go; a Spotlight index's
    // files were counted as music, refusing an unchanged library as a mass deletion.
    void everyItemIsCountedAlike()
    {
        QFETCH(bool, sourceOfLinks);
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = folder.makeFolder("Music");
        const fs::path destination = folder.makeFolder("Mirror");
        if (sourceOfLinks) {
            for (int index = 0; index < 50; ++index)
                fs::create_symlink("/nowhere/" + std::to_string(index), source / ("link-" + std::to_string(index)));
            addStrangers(destination, 30);
        } else {
            makeLibrary(source);
        }
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        if (!sourceOfLinks) {
            QVERIFY(checkAndSynchronize(model));
            for (int index = 0; index < 25; ++index) {
                fs::create_directories(destination / ".Spotlight-V100/Store-V2");
                writeFile(destination / ".Spotlight-V100/Store-V2" / std::to_string(index), "index");
            }
        }
        model.startCheck();
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(model.massDeletion().has_value(), sourceOfLinks);
        if (sourceOfLinks) {
            QCOMPARE(model.preview().summary().newFiles, std::int64_t(50));
            QCOMPARE(model.massDeletion()->warning(),
                std::string("This synchronization deletes 30 of the 30 files at the destination."));
        } else {
            QCOMPARE(model.preview().summary().deletedFiles, std::int64_t(0));
            QVERIFY(model.preview().summary().systemCleanup >= 25);
            model.startSynchronization();
            QVERIFY(waitUntilIdle(model));
            QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);
            QVERIFY(!fs::exists(destination / ".Spotlight-V100"));
        }
    }

    // Three --yes runs, each deleting 45% of what was left, deleted 82 of 100 tracks: each was
    // judged alone. Now each is judged against the last verified synchronizations too.
    void deletingInStepsIsJudgedAgainstHistory()
    {
        Session session;
        for (int index = 0; index < 100; ++index)
            writeFile(session.source / ("track-" + std::to_string(index) + ".txt"), "music");
        QVERIFY(session.choose());
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        const auto keepFirst = [&](int count) {
            for (int index = count; index < 100; ++index)
                fs::remove(session.source / ("track-" + std::to_string(index) + ".txt"));
        };

        keepFirst(55);
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        QCOMPARE(regularFileCount(session.destination), std::size_t(56));
        keepFirst(30);
        QCOMPARE(session.run({"sync", "--yes"}), int(stoppedOrUsage));
        QVERIFY2(session.err.str().find("The destination had 100 files at its last verified sync; after this run it "
                                        "would have 30.")
                != std::string::npos,
            session.err.str().c_str());
        QCOMPARE(regularFileCount(session.destination), std::size_t(56));

        // The explicit word allows it, and from then on the destination is expected to keep 30.
        QCOMPARE(session.run({"sync", "--yes", "--allow-mass-delete"}), int(completed));
        QCOMPARE(regularFileCount(session.destination), std::size_t(31));
        keepFirst(20);
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        QCOMPARE(regularFileCount(session.destination), std::size_t(21));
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
        QVERIFY2(out.find("Deleted files: 3 (kept in .vellora-versions/") != std::string::npos, out.c_str());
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
