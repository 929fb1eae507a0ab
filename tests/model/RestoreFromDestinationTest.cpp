/*
 * Puts a track into a small real library, synchronizes it to a local mirror, changes one or both
 * copies, then asks the model to restore the track and checks the bytes on both sides, the
 * reported outcome and the Trash. Each test builds its own LibraryAndMirror, so only the Trash is
 * a member of the test class, renewed around each run. A started restore finishes in the event
 * loop, so outcomes are read after waitUntilIdle(); a refused path is the exception, settled
 * before the call returns.
 */
#include "ModelFixture.h"
#include "TemporaryTrash.h"

#include <QTest>
#include <functional>
#include <optional>

namespace vellora::testing {
/// What a test does to the library's file and its copy before the restore.
using FilesBeforeRestore = std::function<void(const std::filesystem::path& source, const std::filesystem::path& copy)>;
} // namespace vellora::testing

// The macro has to stand at global scope with the full type name, so the namespace is closed above
// it and opened again below.
Q_DECLARE_METATYPE(vellora::testing::FilesBeforeRestore)
Q_DECLARE_METATYPE(vellora::FlowOutcome::Kind)

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// Library files whose audio rotted, replaced by their copies at a local destination, with the
/// real rsync, real FLAC files and the real Trash of the user (in a temporary home).
class RestoreFromDestinationTest : public QObject {
    Q_OBJECT

    static constexpr const char* kTrack = "Artist/Album A/03 Noise.flac";

    // QTest runs all test functions and data rows on one object; the optional lets init() build a
    // new Trash for each of them.
    std::optional<TemporaryTrash> m_trash;

    // The Trash holds the file under its bare name, without the artist and album folders of
    // kTrack.
    fs::path trashedFile() const { return m_trash->file("03 Noise.flac"); }

    static void rot(const fs::path& file)
    {
        changeUnseen(file, [](std::string& bytes) { rotTheAudioIn(bytes); });
    }

private slots:
    void init() { m_trash.emplace(); }
    // QTest calls this after a failed run as well, so one row's trashed file can't upset the next
    // row's isEmpty().
    void cleanup() { m_trash.reset(); }

    void onlyADamagedFileIsReplacedAndOnlyByAWholeCopy_data()
    {
        using Prepare = FilesBeforeRestore;
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("line");

        // The lambdas are wrapped in Prepare because `<<` deduces its type from the operand, and a
        // bare lambda would not match the column's type.
        QTest::newRow("the source rotted")
            << Prepare([](const fs::path& source, const fs::path&) { rot(source); }) << true
            << QString("Restored from the destination, the damaged file moved to the "
                       "Trash: ")
                + kTrack;
        // A restore without an old file: `wasThere` becomes false, so the test expects the copy in
        // the library but an empty Trash.
        QTest::newRow("the source is gone")
            << Prepare([](const fs::path& source, const fs::path&) { fs::remove(source); }) << true
            << QString("Restored from the destination, the damaged file moved to the Trash: ") + kTrack;
        QTest::newRow("both rotted") << Prepare([](const fs::path& source, const fs::path& copy) {
            rot(source);
            rot(copy);
        }) << false
                                     << QString("Not restored, its copy at the destination looks damaged too (audio "
                                                "checksum does not match): ")
                + kTrack;
        QTest::newRow("the source is whole") << Prepare([](const fs::path&, const fs::path&) {}) << false
                                             << QString("Not restored, it does not look damaged: ") + kTrack;
        // Here `copy` stays empty in the test, which then also expects that no file has appeared
        // at the destination.
        QTest::newRow("no copy at the destination") << Prepare([](const fs::path& source, const fs::path& copy) {
            rot(source);
            fs::remove(copy);
        }) << false << QString("Not restored, the destination has no copy of it: ") + kTrack;
    }

    void onlyADamagedFileIsReplacedAndOnlyByAWholeCopy()
    {
        QFETCH(FilesBeforeRestore, prepare);
        QFETCH(bool, restored);
        QFETCH(QString, line);
        LibraryAndMirror library;
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        // Written before the check, so the synchronization carries the track to the mirror and
        // both sides start out equal; `prepare` must come after that.
        makeNoiseFlac(source / kTrack);
        QVERIFY(isReady && checkAndSynchronize(model));
        prepare(source / kTrack, destination / kTrack);
        const bool wasThere = fs::exists(source / kTrack);
        // Read after `prepare`, so for a rotted source this holds the damaged bytes: those
        // expected in the Trash after a restore, or still in place when nothing was restored.
        const std::string before = wasThere ? readFile(source / kTrack) : "";
        const std::string copy = fs::exists(destination / kTrack) ? readFile(destination / kTrack) : "";

        model.startRestoreFromDestination({kTrack});
        // Checked before the event loop runs again: the flow has to be marked as running as soon
        // as the call returns.
        QVERIFY(model.isRestoringSources());
        QVERIFY(waitUntilIdle(model));

        QVERIFY2(LineReader(model.progressLines()).next(equalTo(line.toStdString())), logOf(model));
        QCOMPARE(model.outcome()->kind,
            restored ? FlowOutcome::Kind::completed : FlowOutcome::Kind::completedWithSomethingLeft);
        QCOMPARE(model.outcome()->title,
            std::string(restored ? "Restored 1 file from the destination" : "Nothing restored from the destination"));
        // For "the source rotted" this expects the mirror's bytes; for "both rotted" it expects
        // the rotted source unchanged, since a damaged copy must not replace it.
        QCOMPARE(readFile(source / kTrack), restored ? copy : before);
        // The damaged file is in the Trash, never gone; nothing else went there.
        QCOMPARE(!m_trash->isEmpty(), restored && wasThere);
        if (restored && wasThere)
            QCOMPARE(readFile(trashedFile()), before);
        // The restore only reads the mirror: it neither removes a copy nor creates one that was
        // missing.
        QCOMPARE(fs::exists(destination / kTrack), !copy.empty());
        // Nothing of the fetch is left in the library.
        for (const auto& entry : fs::directory_iterator(source))
            QVERIFY2(!entry.path().filename().string().starts_with(".vellora-"), entry.path().c_str());
    }

    // What a verification keeps for a damaged source is what the restore brings back; after it,
    // the mirror verifies whole.
    void aVerificationsDamagedSourcesAreRestored()
    {
        LibraryAndMirror library;
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        makeNoiseFlac(source / kTrack);
        QVERIFY(isReady && checkAndSynchronize(model));
        // Only the source is damaged, so the mirror's copy is still whole and the verification can
        // offer it.
        rot(source / kTrack);
        model.startContentsVerification();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.damagedSourcesKept(), std::vector<DamagedFile>({{kTrack, "audio checksum does not match"}}));
        QVERIFY2(model.outcome()->detail.ends_with(" is whole and can be restored from the destination."),
            model.outcome()->detail.c_str());

        // The path comes from the verification's own list rather than from kTrack, which ties the
        // two flows together; the list must be empty once the restore is done.
        model.startRestoreFromDestination({model.damagedSourcesKept().front().path});
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.outcome()->detail, std::string("The damaged file is in the Trash."));
        QVERIFY(model.damagedSourcesKept().empty());
        model.startContentsVerification();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.outcome()->title, std::string("Contents verified"));
    }

    // Before, a home without ~/.local/share had the damaged file moved into a "files" folder
    // beside it in the library, reported as "in the Trash".
    void aHomeWithoutItsDataFolderGetsItsTrashMade()
    {
        LibraryAndMirror library;
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        makeNoiseFlac(source / kTrack);
        QVERIFY(isReady && checkAndSynchronize(model));
        // With XDG_DATA_HOME unset, the data folder falls back to .local/share under HOME, and
        // this new home has none. Both variables must change before the restore starts, as it
        // looks for the Trash then.
        const fs::path home = folder.makeFolder("home");
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        rot(source / kTrack);
        const std::string damaged = readFile(source / kTrack);

        model.startRestoreFromDestination({kTrack});
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.outcome()->detail, std::string("The damaged file is in the Trash."));
        QCOMPARE(readFile(home / ".local/share/Trash/files/03 Noise.flac"), damaged);
        // A trashed file needs its .trashinfo record beside it, which desktops read to know where
        // to put the file back.
        QVERIFY(fs::is_regular_file(home / ".local/share/Trash/info/03 Noise.flac.trashinfo"));
        QVERIFY(!fs::exists(source / "Artist/Album A/files"));
        QCOMPARE(readFile(source / kTrack), readFile(destination / kTrack));
    }

    void aPathOutsideTheLibraryIsRefused()
    {
        LibraryAndMirror library;
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        QVERIFY(isReady && checkAndSynchronize(model));
        writeFile(folder.path() / "outside.flac", "not music");

        // The library is the Music folder, so this path leads to the file just written. It exists,
        // so the refusal can only come from its lying outside the library.
        model.startRestoreFromDestination({"../outside.flac"});
        // No waiting here: the refusal comes before anything is started.
        QVERIFY(!model.isBusy());
        QCOMPARE(model.outcome()->kind, FlowOutcome::Kind::notStarted);
        QCOMPARE(model.errorMessage(), std::optional<std::string>("Not a file in the library: ../outside.flac"));
        QCOMPARE(readFile(folder.path() / "outside.flac"), std::string("not music"));
        QVERIFY(m_trash->isEmpty());
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::RestoreFromDestinationTest)
#include "RestoreFromDestinationTest.moc"
