/*
 * Drives SyncViewModel through whole runs against folders on disk and judges them by its phase,
 * texts, log lines and the resulting files. Each test hands its own temporary folder and
 * keep-awake probe to servicesIn, then makes the model ready with a source and a destination.
 * startCheck and startSynchronization only begin the work, so waitUntilIdle has to follow before
 * results are read. The check comes first because a synchronization carries out its preview, and a
 * finished run uses that check up. Log lines are read through LineReader, whose successive calls
 * move forward, so a chain of them also proves the order of the steps.
 */
#include "ModelFixture.h"
#include "engine/RsyncTransferProgress.h"
#include "library/LocalLibraryManifest.h"
#include "platform/text/ByteCount.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <fstream>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// A check and a synchronization of a real library to a local folder, with the real rsync.
class SynchronizationFlowTest : public QObject {
    Q_OBJECT

private slots:
    void checkThenSynchronizeThenCheckAgain()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        // The stale file exists only here and becomes the single deletion. The old index is not
        // listed among the deletions below, because the index steps deal with it separately.
        writeFile(destination / "stale.flac", "left from an earlier mirror");
        writeFile(destination / "library.json", "previous index");

        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readLocalRsync(model));
        QCOMPARE(model.localRsyncStatus().status, LocalRsyncStatus::Case::available);
        model.chooseSource(source);
        model.chooseLocalDestination(destination.string());
        QVERIFY(model.canCheck());

        model.startCheck();
        // No event has been processed since the start, so these assertions see the state that
        // startCheck sets before it returns.
        QVERIFY(model.isChecking());
        QVERIFY(model.showProgress());
        QCOMPARE(model.progressTitle(), std::string("Checking rsync requirements\u2026"));
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.progressTitle(), std::string("Check completed"));
        QVERIFY(model.hasChecked());
        QVERIFY(!model.errorMessage());
        QVERIFY(model.progressLines().front().starts_with("Local rsync"));
        // A fresh reader searches from the first line, so this rules out a remote line anywhere in
        // the log of a local check.
        QVERIFY(!LineReader(model.progressLines()).next(startingWith("Remote ")));
        // This is a reference into the model, not a copy. It is read again after the run, to
        // compare the completed summary with what the check had announced.
        const SyncPreview& preview = model.preview();
        QCOMPARE(preview.newFiles.size(), std::size_t{5});
        QCOMPARE(preview.deletedFiles, std::vector<std::string>{"stale.flac"});
        QCOMPARE(preview.newFolders.size(), std::size_t{4});
        QVERIFY2(model.syncConfirmationMessage().starts_with(
                     "The destination will be updated to match the source.\n\n"
                     "1 file and 0 folders will be deleted from the destination. The files deleted or replaced "
                     "can be recovered until "),
            model.syncConfirmationMessage().c_str());
        // Holds between a finished check and the run that uses it. The same question is answered
        // with no after the run.
        QVERIFY(model.canStartSynchronization());

        std::vector<std::string> progressTexts;
        // Records the text at the moment each count changes, which a look after the run could not
        // show. The text is optional, so it is tested before it is dereferenced.
        connect(&model, &SyncViewModel::fieldChanged, this, [&](SyncViewModel::Field field) {
            if (field == SyncViewModel::Field::syncCompletedFileCount && model.syncProgressText())
                progressTexts.push_back(*model.syncProgressText());
        });
        model.startSynchronization();
        QVERIFY(model.isSyncing());
        // The held count is 1 during the run and must be back at 0 once it ends, so each hold has
        // to be released.
        QCOMPARE(*keepAwake.held, 1);
        QCOMPARE(keepAwake.reasons->front(), std::string("Vellora Sync is synchronizing the music library."));
        // Six against the preview's five new files: the total covers more than the files to be
        // copied.
        QCOMPARE(model.syncTotalFileCount(), std::int64_t{6});
        // The bytes are the check's: every new file's size at the source.
        const std::string bytes = formatByteCount(model.transferSize().bytesToWrite);
        // Without this, a total of nothing would let the text comparisons below pass without
        // showing a real size.
        QVERIFY(model.transferSize().bytesToWrite > 0);
        // Read before any event is processed, so nothing counts as done yet, while both totals are
        // already known from the check.
        QCOMPARE(model.syncProgressText(), std::optional<std::string>("0 / 6 files \u00B7 0 bytes / " + bytes));
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);
        QCOMPARE(model.progressTitle(), std::string("Synchronization completed"));
        QCOMPARE(*keepAwake.held, 0);
        QVERIFY(!model.errorMessage());
        QCOMPARE(model.syncCompletedFileCount(), std::int64_t{6});
        // Six of six gives exactly 1.0, so the bar ends full and not merely close to it.
        QCOMPARE(model.syncProgress(), std::optional(1.0));
        QCOMPARE(model.syncProgressText(), std::optional<std::string>("6 files completed"));
        // Nothing changed on either side between the check and the run, so what was done has to
        // equal what was previewed.
        QCOMPARE(model.completedSyncSummary(), std::optional(preview.summary()));
        // Counted while the mirror ran, then completed by the publication.
        QVERIFY(!progressTexts.empty());
        // The fixed part of the text holds the total and the separator before the bytes. A total
        // that changed midway, or a recorded "6 files completed", would fail here.
        for (const std::string& text : progressTexts)
            QVERIFY2(text.find(" / 6 files \u00B7 ") != std::string::npos, text.c_str());
        QCOMPARE(progressTexts.back(), "6 / 6 files \u00B7 " + bytes + " / " + bytes);
        // The last two values, 2 and 3, are the same releases and tracks that the log names when
        // the index is generated.
        QCOMPARE(model.completedLibraryIndexSummary(),
            std::optional(LibraryIndexSyncSummary{true, true, true, std::int64_t{2}, std::int64_t{3}}));

        // One reader serves the whole sequence, so every match must come after the one before.
        // This pins the rule that the old index goes before the first file is copied and the new
        // one arrives after it, which leaves no index describing a half-updated mirror.
        LineReader log(model.progressLines());
        QVERIFY(log.next(startingWith("Local rsync")));
        QVERIFY(log.next(equalTo("\u2014 Scanning music library \u2014")));
        QVERIFY(log.next(equalTo("Library index generated \u00B7 2 releases \u00B7 3 tracks")));
        QVERIFY(log.next(equalTo("1 folder skipped \u00B7 missing Release MBID")));
        QVERIFY(log.next(equalTo("\u2014 Invalidating previous library index \u2014")));
        // The name is looked for twice, here after the heading for the removal and again after the
        // heading for the publication, so one line cannot satisfy both.
        QVERIFY(log.next(containing("library.json")));
        QVERIFY(log.next(equalTo("Previous destination index removed")));
        // Finished items appear as their display lines, without the byte count.
        QVERIFY(log.next(endingWith("|Artist/Album A/01 First.flac")));
        QVERIFY(log.next(equalTo("\u2014 Publishing library index \u2014")));
        QVERIFY(log.next(containing("library.json")));
        QVERIFY(log.next(equalTo("New destination index published")));
        QVERIFY(log.next(equalTo("\u2014 Verification \u2014")));
        // rsync adds this mark to its closing line when it runs without writing, so the
        // verification compares the two sides and changes neither.
        QVERIFY(log.next(endingWith("(DRY RUN)")));

        // The mirror carries the music, the index is the new one and the stale file is gone.
        QVERIFY(fs::exists(destination / "Artist/Album A/02 Second.flac"));
        QVERIFY(!fs::exists(destination / "stale.flac"));
        // The run writes the index into the source as well, so the two copies can be compared byte
        // for byte.
        QCOMPARE(readFile(destination / "library.json"), readFile(fs::path(source) / "library.json"));
        // Equality alone would not show that the index was built from the music. An id from the
        // library does.
        QVERIFY(readFile(destination / "library.json").find("release-a") != std::string::npos);

        // One check allows one run: the preview has been carried out and no longer describes the
        // destination.
        QVERIFY(!model.canStartSynchronization());
        model.startCheck();
        // Asserted before waiting: the start of a check itself clears the previous run's phase and
        // summary, not its completion.
        QCOMPARE(model.syncPhase(), SyncOperationPhase::idle);
        QCOMPARE(model.completedSyncSummary(), std::optional<SyncSummary>());
        QVERIFY(waitUntilIdle(model));
        QVERIFY(model.hasChecked());
        // The new check compares both sides afresh, so an empty preview shows that the first run
        // left no difference behind.
        QVERIFY(!model.preview().hasChanges());
    }

    void anIndexAlreadyAtTheDestinationIsNeitherRemovedNorCopied_data()
    {
        // Each row names what happens between the two runs and which index steps the second one
        // then needs. Publishing without removing occurs only when the destination has lost its
        // index, and removing without publishing never occurs.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("removes");
        QTest::addColumn<bool>("publishes");
        QTest::newRow("nothing changed") << "" << false << false;
        QTest::newRow("an album added") << "add" << true << true;
        QTest::newRow("destination index edited") << "edit" << true << true;
        QTest::newRow("destination index removed") << "remove" << false << true;
    }

    // Two runs, the second after `change`: its index steps run only when they have work to do.
    void anIndexAlreadyAtTheDestinationIsNeitherRemovedNorCopied()
    {
        QFETCH(QString, change);
        QFETCH(bool, removes);
        QFETCH(bool, publishes);
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        // The first run gives the destination a current index in every row, and the change is made
        // just before the second. The assertions after the loop concern the second run alone: in
        // the unchanged row the first run published an index, yet no publishing line may be found,
        // so the log must not carry over.
        for (int run = 0; run < 2; ++run) {
            // Without options, fs::copy creates the new folder and copies the files directly
            // inside it, but does not descend into subfolders. That is enough for an album whose
            // track lies at its top level.
            if (run == 1 && change == "add")
                fs::copy(source / "Artist/Album B", source / "Artist/Album C");
            else if (run == 1 && change == "edit")
                writeFile(destination / "library.json", "an index edited by hand");
            else if (run == 1 && change == "remove")
                fs::remove(destination / "library.json");
            model.startCheck();
            QVERIFY(waitUntilIdle(model));
            model.startSynchronization();
            QVERIFY(waitUntilIdle(model));
            QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);
        }
        // Builds a new reader for each question, so it tells whether a line is present and says
        // nothing about its position.
        const auto logged = [&](const char* line) { return LineReader(model.progressLines()).next(equalTo(line)); };
        // The rows map to exactly one of three lines. With publishes false the index is unchanged;
        // with publishes true and removes false there was none before; with both true the old one
        // is invalidated first.
        QCOMPARE(logged("Library index unchanged at the destination"), !publishes);
        QCOMPARE(logged("No previous library index at the destination"), publishes && !removes);
        QCOMPARE(logged("\u2014 Invalidating previous library index \u2014"), removes);
        QCOMPARE(logged("\u2014 Publishing library index \u2014"), publishes);
        const LibraryIndexSyncSummary steps = model.libraryIndexSyncSummary();
        QCOMPARE(steps.indexUnchangedAtDestination, !publishes);
        QCOMPARE(steps.destinationHadNoIndex, publishes && !removes);
        QCOMPARE(steps.previousIndexRemoved, removes);
        QCOMPARE(steps.newIndexPublished, publishes);
        // Whatever happened in between, the destination must end with the source's index,
        // including the row where nothing was copied.
        QCOMPARE(readFile(destination / "library.json"), readFile(source / "library.json"));
    }

    // A check that found nothing leaves the mirror nothing to do: the index is still published
    // and both sides still compared.
    void synchronizationWithNothingToCopyPublishesTheIndexAndVerifies()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = folder.makeFolder("Empty");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), folder.makeFolder("Mirror")));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(!model.preview().hasChanges());
        model.startSynchronization();
        // With nothing to transfer there is no fraction to give, so the progress stays without a
        // value instead of showing 0 or 1.
        QCOMPARE(model.syncProgress(), std::optional<double>());
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);
        QCOMPARE(model.syncProgressText(), std::optional<std::string>());
        QCOMPARE(model.syncProgress(), std::optional<double>());
        QVERIFY(model.libraryIndexSyncSummary().newIndexPublished);
        QVERIFY(fs::exists(folder.path() / "Mirror/library.json"));
        LineReader log(model.progressLines());
        // The order matters here too: the mirror step reports that it has no work, and only then
        // do the publication and the comparison follow.
        QVERIFY(log.next(equalTo("Nothing to copy or delete")));
        QVERIFY(log.next(equalTo("\u2014 Publishing library index \u2014")));
        QVERIFY(log.next(equalTo("\u2014 Verification \u2014")));
    }

    // What changed after a check that found nothing is not copied unasked: the verification
    // reports it instead of a verified synchronization.
    void aChangeAfterACheckThatFoundNothingIsReportedNotCopied()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        QVERIFY(checkAndSynchronize(model));
        // The first publication touched the destination's top folder; the second run sets its time
        // back and publishes nothing.
        QVERIFY(checkAndSynchronize(model));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        // The premise of the test: the check must leave the mirror step nothing at all to do, or
        // the late file could be carried along by that step.
        QVERIFY(model.preview().changesNothing());

        // Written after the check and before the run, so the file is in no preview that anyone
        // could have confirmed.
        writeFile(source / "Artist/late notes.txt", "written after the check");
        model.startSynchronization();
        QVERIFY(waitUntilIdle(model));
        // The run itself succeeded, but the verification still sees the late file, so the phase
        // must differ from a plain completion.
        QCOMPARE(model.syncPhase(), SyncOperationPhase::completedWithRemainingChanges);
        QVERIFY(!fs::exists(destination / "Artist/late notes.txt"));
    }

    void aDamagedSourceNeverReplacesItsGoodCopy_data()
    {
        QTest::addColumn<bool>("copiesAnyway");
        QTest::newRow("kept") << false;
        QTest::newRow("copied anyway") << true;
    }

    // A tagger touched a file whose bytes had rotted: the rot must not reach the backup. Its name
    // holds rsync's wildcard characters, which must not widen what is left out.
    void aDamagedSourceNeverReplacesItsGoodCopy()
    {
        QFETCH(bool, copiesAnyway);
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        const std::string rotten = "Artist/Album A/01 [Live] *Take?.flac";
        const std::string retagged = "Artist/Album A/02 Second.flac";
        // Both tracks lie in the same album, so a rule that left out too much around this name
        // could also hold back its neighbour.
        makeNoiseFlac(source / rotten, {"TITLE=Live"});
        const fs::path destination = folder.makeFolder("Mirror");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        // The first run puts an intact copy at the destination. It is read right afterwards,
        // because the source is damaged in the next step.
        QVERIFY(checkAndSynchronize(model));
        const std::string goodCopy = readFile(destination / rotten);

        // Returns the content of the file as damaged, which the branch that copies anyway compares
        // with the destination.
        const std::string bytes = rotAndTouch(source / rotten);
        // A proper change beside the damaged file. It has to be copied in both rows, which shows
        // that only the damaged one is held back.
        makeAudio(source / retagged, {"-ac", "1", "-ar", "8000", "-c:a", "flac"}, {"TITLE=Second, tagged again"},
            "sine=frequency=440:duration=0.1");

        // The same request goes to the check, the question and the run, so the wording the user
        // confirms matches what is carried out.
        const SyncRequest request{.copiesDamagedSources = copiesAnyway};
        model.startCheck(request);
        QVERIFY(waitUntilIdle(model));
        // The damage is found in both rows: the wish to copy anyway changes what is done with the
        // file, not whether it is reported.
        QCOMPARE(model.damagedSources(), (std::vector<DamagedFile>{{rotten, "audio checksum does not match"}}));
        QVERIFY2(model.syncConfirmationMessage(request).ends_with("\n\n1 source file looks damaged: " + rotten
                     + " (audio checksum does not match)."
                     + (copiesAnyway ? " It will be copied anyway."
                                     : " It will not be copied; the copy at the destination is kept.")),
            model.syncConfirmationMessage(request).c_str());
        model.startSynchronization(request);
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(readFile(destination / retagged), readFile(source / retagged));
        // When the user insists, the damaged bytes do reach the destination and the run counts as
        // an ordinary completion, as nothing was held back.
        if (copiesAnyway) {
            QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);
            QCOMPARE(readFile(destination / rotten), bytes);
            return;
        }
        QCOMPARE(readFile(destination / rotten), goodCopy);
        QCOMPARE(model.syncPhase(), SyncOperationPhase::completedWithDamagedSources);
        QCOMPARE(
            model.progressTitle(), std::string("1 source file looks damaged; the copy at the destination was kept"));
        QCOMPARE(model.outcome()->kind, FlowOutcome::Kind::completedWithSomethingLeft);
        // Two source files had changed, but only the retagged one was copied. The file left out
        // must not be counted as modified.
        QCOMPARE(model.syncCompletedSummary().modifiedFiles, std::int64_t{1});
        QVERIFY(
            LineReader(model.progressLines())
                .next(startingWith("Not copied, the source looks damaged (audio checksum does not match): " + rotten)));
    }

    // A damaged track must not stop every backup: the new album still reaches the destination,
    // the damaged file is mirrored as it is, and the run says which file, never "verified".
    void anUnreadableFileIsMirroredAndNamedWhileTheRestGoesOn()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source, destination));
        // Gives Album A and Album B their entries in the index and their copies at the
        // destination, which the later assertions about previous entries rely on.
        QVERIFY(checkAndSynchronize(model));

        // Album B was indexed before its track was cut short; Album C never was.
        const fs::path cutTrack = fs::path(source) / "Artist/Album B/01 Only.flac";
        // The whole content is read before writeFile is entered, so the same path can serve as
        // input and output. Only its first 100 bytes remain.
        writeFile(cutTrack, readFile(cutTrack).substr(0, 100));
        fs::create_directories(fs::path(source) / "Artist/Album C");
        writeFile(fs::path(source) / "Artist/Album C/01 Broken.flac", "not audio at all");
        fs::create_directories(fs::path(source) / "Artist/New");
        // A sound track in a new folder, to show that the damaged ones beside it do not stop the
        // rest.
        fs::copy_file(fs::path(source) / "Artist/Album A/01 First.flac", fs::path(source) / "Artist/New/01 New.flac");
        // The cut track would otherwise be kept as the good copy it replaces.
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        // The check before ran with the default request, so the choice made here, at the start of
        // the run, is the one that decides about copying.
        model.startSynchronization(SyncRequest{.copiesDamagedSources = true});
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::completedWithUnreadableFiles);
        const std::string named = "Artist/Album B/01 Only.flac, Artist/Album C/01 Broken.flac could not be read and "
                                  "were copied as they are.";
        QCOMPARE(*model.outcome(),
            (FlowOutcome{FlowOutcome::Kind::completedWithSomethingLeft,
                "Synchronization completed with 2 unreadable files", named}));
        QCOMPARE(model.progressTitle(), std::string("Synchronization completed with 2 unreadable files"));
        // The row texts take their number format from the caller. Plain digits keep the expected
        // text independent of any grouping.
        const auto rows = summaryRows(model.syncCompletedSummary(), model.libraryIndexSyncSummary(),
            SummaryWording::completed, [](std::int64_t count) { return std::to_string(count); });
        QVERIFY(std::ranges::count(rows, SummaryRow{"Unreadable files", named}) == 1);
        // The whole log is passed as the failure message, so a failing run shows what was written
        // instead.
        QVERIFY2(logOf(model).contains("Could not read Artist/Album B/01 Only.flac: it is damaged"), logOf(model));
        // Album B has an earlier entry that can stand in for what can no longer be read. Album C
        // never had one, so it can only be left out.
        QVERIFY2(logOf(model).contains("Its album keeps its previous entry in library.json"), logOf(model));
        QVERIFY2(logOf(model).contains("Its album is left out of library.json"), logOf(model));

        QCOMPARE(readFile(destination / "Artist/Album B/01 Only.flac"), readFile(cutTrack));
        QVERIFY(fs::exists(destination / "Artist/Album C/01 Broken.flac"));
        QVERIFY(fs::exists(destination / "Artist/New/01 New.flac"));
        const auto index = LocalLibraryManifest::decode(readFile(destination / "library.json"));
        QVERIFY(index.has_value());
        std::vector<std::string> folders;
        for (const auto& album : *index)
            folders.push_back(album.folderPath);
        // Album C is missing from the index although its file was mirrored: being copied and being
        // indexed are separate questions.
        QCOMPARE(folders, (std::vector<std::string>{"Artist/Album A", "Artist/Album B", "Artist/New"}));
    }

    // The bar and counter stood still while a large file copied; rsync's running total moves
    // them from the first seconds, and stays out of the log.
    void bytesMoveInsideALargeFile()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string real = BundledRsync::executablePath().value_or("/usr/bin/rsync").string();
        const auto slowMirror = makeStandInRsync(folder.path(),
            "case \" $* \" in *' --no-inc-recursive '*) exec '" + real + "' --bwlimit=1000 \"$@\" ;; esac");
        const fs::path source = makeLibrary(folder.path() / "Music");
        {
            // The block closes the stream, so the whole file is on disk before the check looks at
            // it. It holds 4096 blocks of 1024 bytes, 4 MiB, which takes about four seconds at
            // 1000 KiB per second.
            std::ofstream large(source / "Artist/large.wav", std::ios::binary);
            for (int block = 0; block < 4 * 1024; ++block)
                large << std::string(1024, static_cast<char>(block));
        }
        SyncViewModel model(servicesIn(folder, keepAwake, slowMirror));
        const fs::path mirror = folder.makeFolder("Mirror");
        QVERIFY(readyToCheck(model, source.string(), mirror));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        model.startSynchronization();
        // Further than every small file could take it while the large one is still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(model.syncProgress().value_or(0.0) > 0.3, 30000);
        // rsync writes under a temporary name and renames the file when it is complete, so the
        // missing final name shows that the progress came from inside the transfer.
        QVERIFY(!fs::exists(mirror / "Artist/large.wav"));
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);
        // The running totals feed the bar and are parsed from rsync's output. No line that still
        // parses as such a total may remain in the log.
        QVERIFY(std::ranges::none_of(model.progressLines(),
            [](const std::string& line) { return RsyncTransferProgress::transferredBytes(line).has_value(); }));
    }

    void startingTwiceOrWithoutANewCheckDoesNothing()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, folder.makeFolder("Music").string(), folder.makeFolder("Mirror")));
        // The model is ready to check but has not checked, so there is no preview to carry out and
        // the call is ignored.
        model.startSynchronization();
        QVERIFY(!model.isSyncing());
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        model.startSynchronization();
        // No event is processed between this count and the comparison, so a line added by any of
        // the three refused calls would show.
        const auto linesAfterStart = model.progressLines().size();
        model.startSynchronization();
        model.startCheck();
        model.createSourceIndex();
        QCOMPARE(model.progressLines().size(), linesAfterStart);
        QVERIFY(waitUntilIdle(model));
        // The same call that worked before is refused now, since the finished run used up its
        // check.
        model.startSynchronization();
        QVERIFY(!model.isSyncing());
        // The only request came from the one run that started. Neither the check nor the refused
        // starts may ask to keep the computer awake.
        QCOMPARE(keepAwake.reasons->size(), std::size_t{1});
    }
};

} // namespace vellora

// Runs the tests under a QCoreApplication, so no display is needed, while timers, signals and
// processes still have their event loop.
QTEST_GUILESS_MAIN(vellora::SynchronizationFlowTest)
#include "SynchronizationFlowTest.moc"
