/*
 * Drives SyncViewModel through checks, synchronizations, index creation and pairing while
 * something outside it goes wrong, then reads the result from the model's own state. Each case
 * builds a fresh temporary folder and a KeepAwakeProbe and hands both to the model through
 * servicesIn. A flow that gets under way runs on after its start call returns, so a wait must come
 * before the assertions on its end; a refused one is judged straight after the call. Where rsync
 * or expect has to misbehave, a shell script takes its place. Besides the error text, the cases
 * compare what must stay as it was, such as files, log and configuration.
 */
#include "FileSizeLimit.h"
#include "ModelFixture.h"
#include "Profiles.h"

#include <QTest>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// How each flow ends when something outside it goes wrong, and what it leaves alone.
class FailureTest : public QObject {
    Q_OBJECT

private slots:
    // Uses two models because each failure needs its own rsync: the first fails on the dry run and
    // so ends the check, the second fails on an option of the later mirror run, so that its check
    // can pass.
    void rsyncExitingNonZeroFailsTheCheckAndTheSynchronization()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        SyncViewModel checking(servicesIn(folder, keepAwake, makeFailingRsync(folder.path(), " --dry-run ")));
        QVERIFY(readyToCheck(checking, source, destination));
        checking.startCheck();
        QVERIFY(waitUntilIdle(checking));
        QCOMPARE(checking.progressTitle(), std::string("Check failed"));
        QVERIFY(checking.errorMessage());
        // 23 is rsync's exit status for a partial transfer. The message has to carry the number,
        // since it tells the user more than the title does.
        QVERIFY(checking.errorMessage()->find("23") != std::string::npos);
        QCOMPARE(checking.progressLines().back(), *checking.errorMessage());
        QVERIFY(!checking.hasChecked());

        // This model is given no source or destination here. It relies on the choices the first
        // model stored, which it finds because its services are made from the same folder.
        SyncViewModel syncing(servicesIn(folder, keepAwake, makeFailingRsync(folder.path(), " --no-inc-recursive ")));
        QVERIFY(readLocalRsync(syncing));
        syncing.startCheck();
        QVERIFY(waitUntilIdle(syncing));
        syncing.startSynchronization();
        QVERIFY(waitUntilIdle(syncing));
        QCOMPARE(syncing.syncPhase(), SyncOperationPhase::synchronizationFailed);
        QCOMPARE(syncing.progressTitle(), std::string("Synchronization failed"));
        QVERIFY(syncing.errorMessage());
        QCOMPARE(syncing.progressLines().back(), *syncing.errorMessage());
        // The destination held no index: nothing was removed before the mirror failed.
        QCOMPARE(syncing.libraryIndexSyncSummary(),
            (LibraryIndexSyncSummary{.indexGenerated = true,
                .musicBrainzReadyAlbumCount = 2,
                .totalAlbumCount = 3,
                .destinationHadNoIndex = true}));
        // Zero after a failed check and a failed synchronization: a run that fails has to give
        // back its hold on the computer's sleep as well.
        QCOMPARE(*keepAwake.held, 0);
        // The index was generated, but it must not reach a destination whose mirror failed, where
        // it would describe files that are not there.
        QVERIFY(!fs::exists(destination / "library.json"));
    }

    // The mirror and its verification are separate facts. A user told only of a failure would
    // think that nothing was copied, so the message has to begin with the part that succeeded.
    void verificationFailureNamesBothFacts()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string source = makeLibrary(folder.path() / "Music");
        // The check's dry run works; the second, the verification, fails (with nothing to delete,
        // no dry run confirms the deletions before the mirror).
        const std::string count = (folder.path() / "dry-runs").string();
        // Each rsync run is a new process, so the script counts in a file. The first dry run finds
        // no file, takes 0, writes 1 and goes on; the second writes 2 and exits with 12. Runs
        // without --dry-run match no case and leave the count alone.
        SyncViewModel model(servicesIn(folder, keepAwake,
            makeStandInRsync(folder.path(),
                "case \" $* \" in *' --dry-run '*) runs=$(( $(cat '" + count
                    + "' 2>/dev/null || echo 0) + 1 )); echo $runs > '" + count
                    + "'; if [ $runs -ge 2 ]; then echo 'connection lost' >&2; exit 12; fi ;; esac")));
        QVERIFY(readyToCheck(model, source, folder.makeFolder("Mirror")));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        model.startSynchronization();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.syncPhase(), SyncOperationPhase::verificationFailed);
        QCOMPARE(model.progressTitle(), std::string("Verification failed"));
        QVERIFY(model.errorMessage());
        QVERIFY(model.errorMessage()->starts_with("Synchronization completed, but verification failed. "));
        QCOMPARE(model.progressLines().back(), *model.errorMessage());
        // The index was published before the verification ran, so the summary still reports it
        // although the phase is a failure.
        QVERIFY(model.libraryIndexSyncSummary().newIndexPublished);
    }

    // The refusal comes within the call itself, so nothing is waited for after
    // startSynchronization. The check before it succeeds, which leaves the lost folder as the
    // reason to refuse.
    void unpluggedDestinationIsRefusedBeforeAnythingStarts()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path destination = folder.makeFolder("Drive/Mirror");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, makeLibrary(folder.path() / "Music"), destination));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        const auto logOfCheck = model.progressLines();
        // Removes the parent as well, as an unplugged drive would. The last assertion can then
        // show that nothing recreated the path, which would have filled the system's own disk
        // instead of the drive.
        fs::remove_all(folder.path() / "Drive");

        model.startSynchronization();
        QVERIFY(!model.isSyncing());
        QCOMPARE(model.errorMessage(),
            std::optional<std::string>("The local destination folder is not available: " + destination.string()
                + ". It was moved, renamed or deleted: choose it where it is now, or choose another destination."));
        // The log still shows the finished check: a refused start neither clears it nor adds to
        // it.
        QCOMPARE(model.progressLines(), logOfCheck);
        QCOMPARE(model.syncPhase(), SyncOperationPhase::idle);
        // Still empty, because the refusal comes before the model asks for the computer to be kept
        // awake.
        QVERIFY(keepAwake.reasons->empty());
        QVERIFY(!fs::exists(folder.path() / "Drive"));
    }

    // rsync stopped at the first such name with exit 23, and its line could fall out of the
    // message's tail; now the check names each of them before rsync starts.
    // A refusal is the flow's own outcome, never the last run's: a run that did not start is
    // never told as a success, and the refusal names the lock that was held.
    void aRefusedFlowEndsWithItsOwnOutcome_data()
    {
        QTest::addColumn<bool>("sourceHeld");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        const QString destination = "Another check or synchronization of this destination is running.";
        const QString source = "The library index of this source is being written by another run.";
        // Synchronization has two rows because either lock stops it: it writes the source's index
        // as well as the destination. The check is tried against the destination's lock, index
        // creation against the source's.
        QTest::newRow("synchronization, source held") << true << "sync"
                                                      << "Synchronization not started" << source;
        QTest::newRow("synchronization, destination held") << false << "sync"
                                                           << "Synchronization not started" << destination;
        QTest::newRow("check, destination held") << false << "check"
                                                 << "Check not started" << destination;
        QTest::newRow("index, source held") << true << "index"
                                            << "Index creation not started" << source;
    }

    // A completed synchronization comes first on purpose: it leaves a success behind that a
    // refused flow could wrongly go on showing.
    void aRefusedFlowEndsWithItsOwnOutcome()
    {
        QFETCH(bool, sourceHeld);
        QFETCH(QString, flow);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        SyncViewModelServices services = servicesIn(folder, keepAwake);
        // Read before the services are moved into the model, since the moved-from object can no
        // longer be relied on. The claim below needs the same settings folder as the model to meet
        // its locks.
        const fs::path settings = services.configurationStore.settings().folder();
        SyncViewModel model(std::move(services));
        QVERIFY(readyToCheck(model, makeLibrary(folder.path() / "Music"), folder.makeFolder("Mirror")));
        QVERIFY(checkAndSynchronize(model));
        QCOMPARE(model.outcome()->title, std::string("Synchronization completed"));
        // Checks once more after the synchronization, so that the lock claimed next is what stands
        // in the way of the flow under test.
        model.startCheck();
        QVERIFY(waitUntilIdle(model));

        // Plays the part of another run. The result stays in a variable to the end of the test, so
        // that the lock is still held when the flow asks for it; the assertion below rules out
        // that the claim itself was refused.
        const auto held = RunLocks::claim(
            settings, model.configuration(), sourceHeld ? RunLocks::Claim::source : RunLocks::Claim::destination);
        QVERIFY(std::holds_alternative<RunLocks>(held));
        if (flow == "sync")
            model.startSynchronization();
        else if (flow == "check")
            model.startCheck();
        else
            model.createSourceIndex();
        QVERIFY(!model.isBusy());
        // Kind, title and detail are compared as one value, so a title or detail left from the
        // earlier run fails the test.
        const FlowOutcome refused{FlowOutcome::Kind::notStarted, title.toStdString(), detail.toStdString()};
        QCOMPARE(*model.outcome(), refused);
        QCOMPARE(model.errorMessage(), std::optional(detail.toStdString()));
    }

    // A TMPDIR left from a session that is gone: the runs use /tmp instead.
    void aMissingTemporaryFolderIsReplacedByTmp()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        // qgetenv returns a null array for an unset variable and an empty one for an empty value.
        // The difference decides below whether TMPDIR is unset or set back.
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", (folder.path() / "gone").string().c_str());
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, makeLibrary(folder.path() / "Music"), folder.makeFolder("Mirror")));
        // The result is kept instead of verified at once: a failing QVERIFY returns from the
        // function, and the missing TMPDIR would stay in the process for the cases that follow.
        const bool synchronized = checkAndSynchronize(model);
        if (before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before);
        QVERIFY2(synchronized, logOf(model));
    }

    // Uses one file and one empty folder, so that the check has to look at the names of both kinds
    // and report both in a single message instead of stopping at the first.
    void namesThatAreNotUtf8AreEachNamedByTheCheck()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string music = makeLibrary(folder.path() / "Music");
        // A lone E9 byte is an accented e in Latin-1 but an incomplete sequence in UTF-8. The
        // message shows it as U+FFFD.
        writeFile(folder.path() / "Music/Artist/Caf\xE9.flac", "latin-1 name");
        // The hex escape ends before the o, which is no hex digit. The name is therefore the byte
        // FF, which UTF-8 never uses, followed by "older", just as the message is searched for it
        // below.
        fs::create_directories(folder.path() / "Music/\xFFolder");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, music, folder.makeFolder("Mirror")));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));

        QVERIFY(!model.hasChecked());
        const std::string message = model.errorMessage().value_or("");
        QVERIFY2(message.starts_with("These names in the source folder are not UTF-8, so rsync cannot copy them: "),
            message.c_str());
        QVERIFY(message.find("Artist/Caf\uFFFD.flac") != std::string::npos);
        QVERIFY(message.find("\uFFFDolder") != std::string::npos);
        QVERIFY(message.ends_with("Rename them with UTF-8 names (the \uFFFD marks what is not), then check again."));
        QCOMPARE(model.progressLines().back(), message);
        QVERIFY(fs::is_empty(folder.path() / "Mirror"));
    }

    // Giving up on a pairing left expect, ssh-copy-id and ssh running with the password in
    // their environment; they could still install the key.
    void aStoppedPairingEndsItsProcessesAndSavesNothing()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path pidFile = folder.path() / "expect.pid";
        const fs::path expect = folder.path() / "expect";
        // The script leaves a child of its own running and writes its process id only after
        // starting it, so a filled pid file means that both are there to be ended.
        writeFile(expect, "#!/bin/sh\nsleep 60 &\necho $$ > '" + pidFile.string() + "'\nwait\n");
        fs::permissions(expect, fs::perms::owner_all);
        SyncViewModelServices services = servicesIn(folder, keepAwake);
        services.remoteLocationSetupService = RemoteLocationSetupService(PairingPrograms{.expect = expect.string()});
        SyncConfiguration keyInFolder = SyncConfiguration::defaultConfiguration();
        // Points the key into the temporary folder, so that the pairing does not work with the key
        // of whoever runs the tests. It is saved before the services are moved into the model.
        keyInFolder.sshKeyPath = (folder.path() / "key").string();
        services.configurationStore.save(keyInFolder);
        SyncViewModel model(std::move(services));
        DestinationProfile closed = remoteProfile("alice", "127.0.0.1");
        closed.port = 1; // nothing listens, so the key is not taken yet and the password is used

        std::optional<std::string> failure;
        // The closure has a name because a coroutine lambda reaches its captures through the
        // closure object, which must outlive every suspension. The exception is caught inside and
        // kept as text for the test to wait on.
        const auto attempt = [&]() -> QCoro::Task<> {
            try {
                QCoro::Task<> pairing = model.connectRemoteLocation(closed, "secret");
                co_await std::move(pairing);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        };
        QCoro::Task<> running = attempt();
        QVERIFY(QTest::qWaitFor([&] { return !readFile(pidFile).empty(); }, 30000));
        QVERIFY(model.isPairing());
        model.stopPairing();
        // The script would last for 60 seconds by itself, so being gone within one second means it
        // was ended.
        QVERIFY(QTest::qWaitFor([&] { return !processIsAlive(pidFile); }, 1000));
        QVERIFY(QTest::qWaitFor([&] { return failure.has_value(); }, 5000));
        QCOMPARE(*failure, std::string("Pairing was stopped."));
        QVERIFY(!model.isPairing());
        // Neither the list of remote destinations nor the chosen destination may show a trace of
        // the abandoned pairing.
        QVERIFY(model.remoteDestinations().empty());
        QCOMPARE(model.configuration().destination, DestinationProfile::defaultDestination());
    }

    // "Start Synchronization" was offered for a destination that was never previewed, with the
    // other one's counts.
    void aCheckWhoseDestinationChangedMeanwhileIsDiscarded()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        SyncViewModel model(servicesIn(folder, keepAwake, makeSlowRsync(folder.path(), "dry-run")));
        QVERIFY(readyToCheck(model, makeLibrary(folder.path() / "Music"), folder.makeFolder("Mirror")));
        model.startCheck();
        // The pid file shows that the check's rsync has started. A destination changed before that
        // would simply be the one checked.
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(folder.path() / "slow.pid"); }, 30000));
        model.chooseLocalDestination(folder.makeFolder("Other").string());
        // Lets the held dry run finish normally, so the check is discarded for the changed
        // destination and not for an rsync error.
        letSlowRunGoOn(folder.path());
        QVERIFY(waitUntilIdle(model));
        QVERIFY(!model.hasChecked());
        QCOMPARE(model.errorMessage().value_or(""),
            std::string("The source or the destination changed while the check ran. Check again."));
    }

    void sourceRemovedBeforeIndexCreationIsReportedInTheWindow()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        SyncViewModel model(servicesIn(folder, keepAwake));
        model.chooseSource(folder.makeFolder("Music").string());
        // fs::remove deletes a directory only when it is empty, which this one is.
        fs::remove(folder.path() / "Music");
        model.createSourceIndex();
        QCOMPARE(model.errorMessage(),
            std::optional<std::string>(
                "The source music folder is not available. Choose it again before creating the index."));
        QVERIFY(!model.isIndexingSource());
        // No run began, so the progress view stays closed and the error has to be shown in the
        // window itself.
        QVERIFY(!model.showProgress());
    }

    void unwritableSourceKeepsThePreviousIndex()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string source = makeLibrary(folder.path() / "Music");
        writeFile(fs::path(source) / "library.json", "previous index");
        SyncViewModel model(servicesIn(folder, keepAwake));
        model.chooseSource(source);
        {
            // The block ends the limit before the assertions. Waiting for the flow belongs inside
            // it, because the index is written while the flow runs, after createSourceIndex has
            // returned.
            const FileSizeLimit noRoomForTheIndex(64);
            model.createSourceIndex();
            QVERIFY(waitUntilIdle(model));
        }
        QCOMPARE(model.progressTitle(), std::string("Index creation failed"));
        QVERIFY(model.errorMessage());
        QCOMPARE(model.progressLines().back(), *model.errorMessage());
        QVERIFY(!model.sourceIndexSummary());
        // The old contents survive only if a failed write never touches library.json itself,
        // neither shortening nor emptying it.
        QCOMPARE(readFile(fs::path(source) / "library.json"), std::string("previous index"));
    }

    void missingPackagedRsyncShowsUnavailableAndBlocksTheCheck()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        // No rsync path is given at all, unlike the other cases, where a script or the usual
        // program is there to run.
        SyncViewModel model(servicesIn(folder, keepAwake, std::nullopt));
        model.chooseSource(folder.makeFolder("Music").string());
        model.chooseLocalDestination(folder.makeFolder("Mirror").string());
        QVERIFY(readLocalRsync(model));
        QCOMPARE(model.localRsyncStatus(), LocalRsyncStatus::unavailable());
        QCOMPARE(model.localRsyncStatusText(), std::string("Local   rsync not available"));
        QVERIFY(model.localRsyncStatusIsProblem());
        // Source and destination are both chosen, so the missing rsync is what blocks the check.
        QVERIFY(!model.canCheck());
    }
};

} // namespace vellora

// Runs the cases under a QCoreApplication, which needs no display yet gives the waits an event
// loop. The class is declared in a source file, so its moc output has to be included here.
QTEST_GUILESS_MAIN(vellora::FailureTest)
#include "FailureTest.moc"
