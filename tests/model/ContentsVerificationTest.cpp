/*
 * Runs contents verifications on a real mirror and checks the files on disk as well as the
 * outcome, log lines and history the model shows. A test first synchronizes, so that both sides
 * agree, then changes a file behind the mirror's back and lets the model work until it is idle.
 * The comparison is started on its own or comes in slices with ordinary synchronizations. The
 * order matters: a change made before the first synchronization would simply be copied and leave
 * nothing to find.
 */
#include "ModelFixture.h"
#include "engine/KeptVersions.h"

#include <QTest>
#include <algorithm>
#include <functional>

namespace vellora::testing {
/// What a test does to the source's file and its copy.
using FileChange = std::function<void(const std::filesystem::path& source, const std::filesystem::path& copy)>;
} // namespace vellora::testing

// Qt needs this declaration outside any namespace and before the type is used as a test column,
// which is why FileChange gets a namespace block of its own further up.
Q_DECLARE_METATYPE(vellora::testing::FileChange)
Q_DECLARE_METATYPE(vellora::FlowOutcome::Kind)

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// The contents verification of a local mirror, with the real rsync and real FLAC files changed
/// where a mirror comparing sizes and times cannot see it.
class ContentsVerificationTest : public QObject {
    Q_OBJECT

    static constexpr const char* kTrack = "Artist/Album A/03 Noise.flac";

    /// Every file kept in the destination's versions folder, by its bytes.
    static std::vector<std::string> keptBytes(const fs::path& destination)
    {
        std::vector<std::string> kept;
        const fs::path versions = destination / KeptVersions::folderName;
        // Without a versions folder the list stays empty, which the tests read as "nothing was
        // replaced"; iterating over a missing folder would throw.
        if (fs::exists(versions))
            for (const auto& entry : fs::recursive_directory_iterator(versions))
                if (entry.is_regular_file())
                    kept.push_back(readFile(entry.path()));
        return kept;
    }

private slots:
    void aDifferingCopyIsJudgedByItsAudio_data()
    {
        using Change = FileChange;
        QTest::addColumn<Change>("change");
        // Also decides what must be kept: where the copy is replaced, its former bytes have to
        // turn up in the versions folder, and otherwise that folder must hold nothing.
        QTest::addColumn<bool>("copyBecomesTheSource");
        QTest::addColumn<FlowOutcome::Kind>("outcome");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");

        const auto rot = [](std::string& bytes) { rotTheAudioIn(bytes); };
        QTest::newRow("the copy rotted")
            << Change([=](const fs::path&, const fs::path& copy) { changeUnseen(copy, rot); }) << true
            << FlowOutcome::Kind::completed << "Contents verified"
            << QString("Repaired, the copy at the destination looked damaged (audio checksum does not match): ")
                + kTrack;
        QTest::newRow("the source rotted")
            << Change([=](const fs::path& source, const fs::path&) { changeUnseen(source, rot); }) << false
            << FlowOutcome::Kind::completedWithSomethingLeft
            << "1 source file looks damaged; the copy at the destination was kept"
            << QString("Kept the copy at the destination, the source looks damaged (audio checksum does not match): ")
                + kTrack;
        QTest::newRow("re-tagged keeping the time")
            << Change([](const fs::path& source, const fs::path&) {
                   // Both texts are six characters long, so the file's size and the lengths stored
                   // in its tags stay right. The audio is untouched on both sides, so neither
                   // looks damaged and the source wins.
                   changeUnseen(source, [](std::string& bytes) { bytes.replace(bytes.find("=Noise"), 6, "=N0ise"); });
               })
            << true << FlowOutcome::Kind::completed << "Contents verified"
            << QString("Copied, its contents differed from the source: ") + kTrack;
        QTest::newRow("both rotted")
            << Change([=](const fs::path& source, const fs::path& copy) {
                   // The two sides need different damage. The same rot flips the same bit of the
                   // same byte, which would make source and copy identical again and leave no
                   // difference to judge. Cutting the three seconds of source in half also
                   // explains the "0:01" in the expected line.
                   changeUnseen(copy, rot);
                   changeUnseen(source, [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
               })
            << false << FlowOutcome::Kind::completedWithSomethingLeft
            << "1 source file looks damaged; the copy at the destination was kept"
            << QString("Left as it is, both the source and its copy look damaged (stream ends early at 0:01): ")
                + kTrack;
    }

    void aDifferingCopyIsJudgedByItsAudio()
    {
        QFETCH(FileChange, change);
        QFETCH(bool, copyBecomesTheSource);
        QFETCH(FlowOutcome::Kind, outcome);
        QFETCH(QString, title);
        QFETCH(QString, line);
        LibraryAndMirror library;
        // The names bind to the members of `library` by position, so they have to follow the order
        // in which LibraryAndMirror declares them.
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        makeNoiseFlac(source / kTrack, {"TITLE=Noise"});
        QVERIFY(isReady && checkAndSynchronize(model));

        change(source / kTrack, destination / kTrack);
        // Read after the change, so where the copy rotted this holds the rotted bytes, and those
        // are what the versions folder must contain later.
        const std::string copyBeforeVerification = readFile(destination / kTrack);
        model.startContentsVerification();
        QVERIFY(model.isVerifyingContents());
        QVERIFY(waitUntilIdle(model));

        QVERIFY2(model.outcome() && model.outcome()->kind == outcome, logOf(model));
        QCOMPARE(model.outcome()->title, title.toStdString());
        QVERIFY2(LineReader(model.progressLines()).next(equalTo(line.toStdString())), logOf(model));
        QCOMPARE(
            readFile(destination / kTrack), copyBecomesTheSource ? readFile(source / kTrack) : copyBeforeVerification);
        // What was copied over is kept with the versions, a good copy included.
        QCOMPARE(keptBytes(destination),
            copyBecomesTheSource ? std::vector{copyBeforeVerification} : std::vector<std::string>{});
        // Six files are the library's five and the noise track; the damaged one counts as verified
        // too. Without a remembered verification, the default value takes part in the comparison
        // instead of an empty optional being read.
        QCOMPARE(model.destinationHistory().lastContentsVerification.value_or(ContentsVerification{}).fileCount,
            std::int64_t{6});
        // No check result is left over after a verification.
        QVERIFY(!model.hasChecked());
    }

    void aMatchingMirrorIsVerifiedAndRemembered()
    {
        LibraryAndMirror library;
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        QVERIFY(isReady && checkAndSynchronize(model));
        // A change the next synchronization makes is not the verification's to make.
        writeFile(source / "Artist/new notes.txt", "more notes");

        model.startContentsVerification();
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(model.outcome()->kind, FlowOutcome::Kind::completed);
        // Five and not six: the new text file has no copy to compare with, so it appears only as a
        // change left to synchronize.
        QCOMPARE(model.outcome()->detail, std::string("5 files match the source."));
        QVERIFY2(LineReader(model.progressLines()).next(equalTo("1 change is left for the next synchronization")),
            logOf(model));
        QVERIFY(!fs::exists(destination / "Artist/new notes.txt"));
        QVERIFY(!fs::exists(destination / KeptVersions::folderName));
        const auto verified = model.destinationHistory().lastContentsVerification;
        // The remembered time must be recent, which ties the entry to the run just made.
        QVERIFY(verified && secondsSinceEpoch() - verified->time < 60);
        QCOMPARE(verified->fileCount, std::int64_t{5});
    }

    // With the scrub off nothing is read; set to three, three synchronizations with nothing to
    // copy read every copy once between them, a slice each.
    void theScrubReadsEveryCopyWithinItsRuns()
    {
        LibraryAndMirror library;
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        // The scrub is off before the first synchronization, so the damage below stays unrepaired
        // until the test turns it on.
        QVERIFY(isReady && model.setScrubRuns(0));
        QVERIFY(checkAndSynchronize(model));
        const std::vector<std::string> files{"Artist/Album A/01 First.flac", "Artist/Album A/02 Second.flac",
            "Artist/Album B/01 Only.flac", "Unknown/01 Mystery.flac", "Artist/notes.txt"};
        // Flipping one bit of the last byte keeps the size, and changeUnseen restores the time.
        // The text file is included, so the scrub must cover more than audio.
        for (const std::string& file : files)
            changeUnseen(destination / file, [](std::string& bytes) { bytes.back() ^= 0x01; });
        const auto repairedFiles = [&] {
            return std::ranges::count_if(files,
                [&](const std::string& file) { return readFile(destination / file) == readFile(source / file); });
        };

        QVERIFY(checkAndSynchronize(model));
        // An ordinary synchronization compares sizes and times, finds them equal and repairs
        // nothing. This shows that the later repairs are the scrub's work.
        QCOMPARE(repairedFiles(), 0);
        QVERIFY(model.setScrubRuns(3));
        for (int run = 1; run <= 3; ++run) {
            QVERIFY2(checkAndSynchronize(model), logOf(model));
            QVERIFY2(LineReader(model.progressLines())
                         .next(equalTo("\u2014 Verifying contents, slice " + std::to_string(run) + " of 3 \u2014")),
                logOf(model));
        }
        // Only the total after three runs is fixed. Five files cannot be split evenly over three
        // slices, so the share of a single run is left open.
        QCOMPARE(repairedFiles(), static_cast<std::ptrdiff_t>(files.size()));
    }

    // rsync says nothing until it has read every file: the sheet follows what it has read. The
    // stand-in reads a large file of the library itself before the real comparison.
    void theComparisonShowsHowFarItHasRead()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        std::string booklet;
        for (int line = 0; line < 2000; ++line)
            booklet += std::string(99, 'x') + '\n';
        writeFile(source / "Artist/booklet.txt", booklet);
        const fs::path rsync = makeStandInRsync(folder.path(),
            "case \" $* \" in *' --checksum '*) while read -r line; do :; done < '"
                + (source / "Artist/booklet.txt").string() + "'; sleep 2 ;; esac");
        SyncViewModel model(servicesIn(folder, keepAwake, rsync));
        QVERIFY(readyToCheck(model, source.string(), folder.makeFolder("Mirror")));
        QVERIFY(checkAndSynchronize(model));
        std::vector<std::string> titles;
        std::optional<double> furthest;
        // Connected after the synchronization, so that only the titles and progress of the
        // verification are collected.
        connect(&model, &SyncViewModel::fieldChanged, this, [&](SyncViewModel::Field field) {
            if (field == SyncViewModel::Field::progressTitle)
                titles.push_back(model.progressTitle());
            if (field == SyncViewModel::Field::syncProgress && model.syncProgress())
                furthest = std::max(furthest.value_or(0), *model.syncProgress());
        });

        model.startContentsVerification();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.outcome()->kind, FlowOutcome::Kind::completed);
        // The space in front of the zero matters: " 0 %" rules out a title that never moved, while
        // "10 %" and "20 %" still pass.
        const auto shown = std::ranges::find_if(titles, [](const std::string& title) {
            return title.starts_with("Comparing contents\u2026 ") && title.ends_with(" %") && !title.ends_with(" 0 %");
        });
        QVERIFY2(shown != titles.end(), logOf(model));
        QVERIFY(furthest && *furthest > 0.2 && *furthest <= 1);
        QVERIFY(!model.syncProgress());
    }

    void aStoppedVerificationChangesNothingAndIsNotRemembered()
    {
        LibraryAndMirror library;
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        QVERIFY(isReady && checkAndSynchronize(model));
        const std::string changed
            = changeUnseen(destination / "Artist/notes.txt", [](std::string& bytes) { bytes[0] = 'L'; });

        model.startContentsVerification();
        // Follows the start directly, with no turn of the event loop in between, so the
        // verification is stopped as early as a user could do it.
        model.stop();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.outcome()->kind, FlowOutcome::Kind::stopped);
        QCOMPARE(model.outcome()->title, std::string("Verification stopped"));
        QCOMPARE(readFile(destination / "Artist/notes.txt"), changed);
        QVERIFY(!model.destinationHistory().lastContentsVerification);
        // A stopped run must also give up its hold on keeping the computer awake.
        QCOMPARE(*keepAwake.held, 0);
    }

    // A slice that finds a source whose audio rotted keeps the copy and says so, never "verified".
    void theScrubKeepsACopyWhoseSourceRotted()
    {
        LibraryAndMirror library;
        auto& [folder, keepAwake, source, destination, model, isReady] = library;
        makeNoiseFlac(source / kTrack);
        // With one run, a single synchronization reads every copy, so the next one is sure to
        // reach the rotted track.
        QVERIFY(isReady && model.setScrubRuns(1) && checkAndSynchronize(model));
        const std::string goodCopy = readFile(destination / kTrack);
        changeUnseen(source / kTrack, [](std::string& bytes) { rotTheAudioIn(bytes); });

        // Size and time still match, so the synchronization itself has nothing to copy; the damage
        // found by its slice is what makes it count as not fully successful.
        QVERIFY(!checkAndSynchronize(model));
        QCOMPARE(model.syncPhase(), SyncOperationPhase::completedWithDamagedSources);
        QCOMPARE(
            model.outcome()->title, std::string("1 source file looks damaged; the copy at the destination was kept"));
        QCOMPARE(model.outcome()->detail,
            "1 source file looks damaged: " + std::string(kTrack)
                + " (audio checksum does not match). It was not copied.");
        QCOMPARE(readFile(destination / kTrack), goodCopy);
    }
};

} // namespace vellora

// The flows need an event loop but no window, so the tests run without a display.
QTEST_GUILESS_MAIN(vellora::ContentsVerificationTest)
#include "ContentsVerificationTest.moc"
