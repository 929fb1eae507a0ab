/*
 * Takes one SyncViewModel through pairing, checking, synchronizing, repairing and restoring
 * against a live SSH server. The server's home is also readable as a local path, so results are
 * proved by comparing file contents on both sides. Qt Test runs the private slots in the order
 * they are declared, and they share the model, the settings folder and the mirror as earlier slots
 * left them. A slot that is moved or run alone may therefore lack the installed key or the
 * mirrored files. Operations are started on the model and then waited for by running the event
 * loop.
 */
#include "Commands.h"
#include "ModelFixture.h"
#include "TemporaryTrash.h"
#include "TestServer.h"
#include "config/SSHInvocation.h"

#include <QTest>
#include <functional>
#include <sstream>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// The view model against the real SSH server of with-ssh-server: pairing, a remote check and
/// synchronization, and remote status answers that arrive too late. The cases build on each
/// other in order: the key is installed once.
class RemoteModelTest : public QObject {
    Q_OBJECT

    TestServer m_server = TestServer::fromEnvironment();
    TemporaryFolder m_folder;
    KeepAwakeProbe m_keepAwake;
    // Declared after the folder and the probe its services are built from, so that it would also
    // be destroyed before them.
    std::unique_ptr<SyncViewModel> m_model;

    // Each call generates a new id, so two profiles of this one server are different destinations;
    // keep the returned value if it is to be compared later. All of them point at the same Mirror
    // folder.
    DestinationProfile serverProfile(const std::string& name = "Test server") const
    {
        return DestinationProfile{.id = Uuid::generate(),
            .name = name,
            .kind = DestinationKind::remote,
            .user = m_server.user,
            .host = "127.0.0.1",
            .port = m_server.port,
            .path = (m_server.home / "Mirror").string() + "/"};
    }

    /// Runs a pairing to its end; the error's message, or none on success.
    std::optional<std::string> connect(const DestinationProfile& profile, const std::string& password)
    {
        std::optional<std::string> failure;
        bool finished = false;
        // The captures live in the closure, not in the coroutine's frame, so the lambda is a named
        // local that outlasts the call which starts it.
        auto pairing = [&]() -> QCoro::Task<> {
            try {
                co_await m_model->connectRemoteLocation(profile, password);
            } catch (const std::exception& error) {
                // Caught inside the coroutine because its task is discarded below: an exception
                // leaving it would reach nobody, and `finished` would stay false until the wait
                // ran out.
                failure = error.what();
            }
            finished = true;
        };
        pairing();
        if (!QTest::qWaitFor([&] { return finished; }, 60000))
            return "timed out";
        return failure;
    }

    /// The server's copy changes where its size and time stay: a changed copy is sent in its
    /// place as the server's own account writes it. Whether it was.
    bool changeOnTheServer(const fs::path& copy, const std::function<void(std::string&)>& change) const
    {
        const fs::path rotted = m_folder.path() / "changed";
        writeFile(rotted, readFile(copy));
        // The scratch file was just written and has a current time. The copy's own time is put
        // back first, since -t hands this file's time on to the server.
        fs::last_write_time(rotted, fs::last_write_time(copy));
        changeUnseen(rotted, change);
        // Size and time match on both sides, so without --ignore-times rsync would skip the file
        // as unchanged. --secluded-args keeps the remote shell from splitting a path such as
        // "Artist/Album A" at its blank.
        auto send = ChildProcess::start(BundledRsync::executablePath()->string(),
            {"-t", "--ignore-times", "--secluded-args", "-e",
                SSHInvocation::rsyncShellCommand(m_model->configuration().sshKeyPath, m_server.port), rotted.string(),
                m_server.user + "@127.0.0.1:" + copy.string()});
        // Drained before reaping, so that the child cannot block on a full pipe while it is being
        // waited for.
        send.readOutputToEnd();
        return send.reap() == 0 && readFile(copy) == readFile(rotted);
    }

    bool rotOnTheServer(const fs::path& copy) const
    {
        return changeOnTheServer(copy, [](std::string& bytes) { rotTheAudioIn(bytes); });
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test slots too, so none of them has to check for the
        // server itself.
        if (m_server.port == 0)
            QSKIP("run through with-ssh-server");
        SyncViewModelServices services = servicesIn(m_folder, m_keepAwake);
        m_model = std::make_unique<SyncViewModel>(std::move(services));
        m_model->chooseSource(makeLibrary(m_folder.path() / "Music"));
        QVERIFY(readLocalRsync(*m_model));
    }

    // Has to run before a key is installed: afterwards an empty password is accepted, as
    // aPairedServerNeedsNoPassword shows. A refused pairing must leave the list, the selection and
    // the saved settings as they were.
    void pairingRefusesAnEmptyOrWrongPassword()
    {
        const DestinationProfile before = m_model->configuration().destination;
        QCOMPARE(connect(serverProfile(), ""),
            std::optional<std::string>(
                RemoteLocationSetupService::SetupError(RemoteLocationSetupService::SetupError::Case::passwordRequired)
                    .message()));
        QVERIFY(connect(serverProfile(), "not the password").has_value());
        QVERIFY(m_model->remoteDestinations().empty());
        QCOMPARE(m_model->configuration().destination, before);
        // Read through a new store, so this judges what was written to the settings folder and not
        // what the model holds in memory.
        QVERIFY(RemoteDestinationStore(SettingsStore(m_folder.path() / "settings")).load().empty());
    }

    void pairingWithThePasswordSavesAndSelectsTheServer()
    {
        const DestinationProfile profile = serverProfile();
        QCOMPARE(connect(profile, m_server.password), std::optional<std::string>());
        QCOMPARE(m_model->remoteDestinations(), std::vector<DestinationProfile>{profile});
        QCOMPARE(m_model->configuration().destination, profile);
        // Pairing leaves the status at checking; the answer comes only with the refresh that
        // follows.
        QCOMPARE(m_model->remoteRsyncStatus(), RemoteRsyncStatus::checking("Test server"));
        m_model->refreshRemoteRsyncStatus();
        QVERIFY(QTest::qWaitFor(
            [&] { return m_model->remoteRsyncStatus().status == RemoteRsyncStatus::Case::available; }, 30000));
        QVERIFY(m_model->remoteRsyncStatusText()->ends_with(" \u00B7 Test server"));
    }

    // The empty password passes because the key installed by the previous case opens the server.
    // The second profile has its own id, so it is added beside the first, making two entries for
    // one server.
    void aPairedServerNeedsNoPassword()
    {
        const DestinationProfile second = serverProfile("Same server again");
        QCOMPARE(connect(second, ""), std::optional<std::string>());
        QCOMPARE(m_model->remoteDestinations().size(), std::size_t{2});
        QCOMPARE(m_model->configuration().destination, second);
    }

    void remoteCheckAndSynchronization()
    {
        m_model->startCheck();
        QVERIFY(waitUntilIdle(*m_model));
        QCOMPARE(m_model->progressTitle(), std::string("Check completed"));
        QVERIFY(LineReader(m_model->progressLines()).next(startingWith("Remote rsync")));
        // Nothing has been mirrored yet, so the library's files count as new. The five depends on
        // what makeLibrary wrote in initTestCase and has to change with it.
        QCOMPARE(m_model->preview().newFiles.size(), std::size_t{5});

        m_model->startSynchronization();
        QVERIFY(waitUntilIdle(*m_model, std::chrono::seconds(120)));
        QCOMPARE(m_model->syncPhase(), SyncOperationPhase::completed);
        QVERIFY(!m_model->errorMessage());
        const fs::path mirror = m_server.home / "Mirror";
        QVERIFY(fs::exists(mirror / "Artist/Album A/01 First.flac"));
        QCOMPARE(readFile(mirror / "library.json"), readFile(m_folder.path() / "Music/library.json"));
        // Whatever kept the machine awake during the run must have been released by its end.
        QCOMPARE(*m_keepAwake.held, 0);
    }

    // The server has no decoder of ours: its differing copy is fetched to be judged here.
    void aCopyThatRottedOnTheServerIsRepaired()
    {
        const std::string track = "Artist/Album A/03 Noise.flac";
        const fs::path source = m_folder.path() / "Music";
        // Added to the source and synchronized first, so that both sides hold the same good track
        // before the server's copy is damaged. The next case relies on this track too.
        makeNoiseFlac(source / track);
        QVERIFY(checkAndSynchronize(*m_model));
        const fs::path copy = m_server.home / "Mirror" / track;
        QVERIFY(rotOnTheServer(copy));
        // Asks for both the log line and equal bytes. The copy is damaged again before the second
        // use, so equal bytes there can only come from a second repair.
        const auto wasRepaired = [&] {
            return LineReader(m_model->progressLines())
                       .next(equalTo(
                           "Repaired, the copy at the destination looked damaged (audio checksum does not match): "
                           + track))
                && readFile(copy) == readFile(source / track);
        };

        // The damage left size and time alone, so finding it takes a run that reads the contents.
        m_model->startContentsVerification();
        QVERIFY(waitUntilIdle(*m_model, std::chrono::seconds(120)));
        QVERIFY2(m_model->outcome()->kind == FlowOutcome::Kind::completed, logOf(*m_model));
        QVERIFY2(wasRepaired(), logOf(*m_model));

        // Rotted again, it is repaired by a synchronization whose slice is the whole destination.
        QVERIFY(rotOnTheServer(copy));
        QVERIFY(m_model->setScrubRuns(1));
        QVERIFY2(checkAndSynchronize(*m_model), logOf(*m_model));
        QVERIFY2(wasRepaired(), logOf(*m_model));
        // Put back so that the synchronizations of later cases do not each go through the whole
        // destination.
        QVERIFY(m_model->setScrubRuns(30));
    }

    // The server's whole copy is fetched, judged here and put in the rotted source's place.
    void aSourceThatRottedIsRestoredFromTheServer()
    {
        const TemporaryTrash trash;
        const std::string track = "Artist/Album A/03 Noise.flac";
        const fs::path source = m_folder.path() / "Music";
        // The damaged bytes are kept to show at the end that the replaced source went to the trash
        // unaltered.
        const std::string rotten = changeUnseen(source / track, [](std::string& bytes) { rotTheAudioIn(bytes); });
        m_model->startContentsVerification();
        QVERIFY(waitUntilIdle(*m_model, std::chrono::seconds(120)));
        // Verification only reports the damaged source; it is replaced when the restore is asked
        // for by track.
        QCOMPARE(m_model->damagedSourcesKept().size(), std::size_t{1});

        m_model->startRestoreFromDestination({track});
        QVERIFY(waitUntilIdle(*m_model, std::chrono::seconds(120)));
        QVERIFY2(m_model->outcome()->kind == FlowOutcome::Kind::completed, logOf(*m_model));
        QCOMPARE(readFile(source / track), readFile(m_server.home / "Mirror" / track));
        QCOMPARE(readFile(trash.file("03 Noise.flac")), rotten);
    }

    // An index that neither the run nor the mirror changed is neither removed nor sent again; one
    // the server holds with other bytes, however alike in size and time, is.
    void theServersIndexIsReplacedOnlyWhenItDiffers()
    {
        const auto indexReplaced = [&] {
            return LineReader(m_model->progressLines())
                .next(equalTo("\u2014 Invalidating previous library index \u2014"));
        };
        // The first run settles whatever earlier cases left to send, so the second has nothing to
        // change and is the one judged.
        QVERIFY2(checkAndSynchronize(*m_model), logOf(*m_model));
        QVERIFY2(checkAndSynchronize(*m_model), logOf(*m_model));
        QVERIFY2(!indexReplaced()
                && LineReader(m_model->progressLines()).next(equalTo("Library index unchanged at the destination")),
            logOf(*m_model));

        const fs::path index = m_server.home / "Mirror/library.json";
        // Swaps one byte and keeps the length: a blank becomes a tab and anything else becomes a
        // blank, so the result differs whatever stood there.
        QVERIFY(changeOnTheServer(index, [](std::string& bytes) { bytes[1] = bytes[1] == ' ' ? '\t' : ' '; }));
        QVERIFY2(checkAndSynchronize(*m_model), logOf(*m_model));
        QVERIFY2(indexReplaced(), logOf(*m_model));
        QCOMPARE(readFile(index), readFile(m_folder.path() / "Music/library.json"));
    }

    void lateAnswersForAnotherDestinationAreDropped()
    {
        const DestinationProfile server = m_model->configuration().destination;
        // The task is kept so that its end can be awaited. The destination changes before the
        // event loop runs again, and the status is compared once more after the answer is in, when
        // a late write would show.
        const QCoro::Task<> answer = m_model->refreshRemoteRsyncStatus();
        m_model->chooseLocalDestination(m_folder.makeFolder("Local").string());
        QCOMPARE(m_model->remoteRsyncStatus(), RemoteRsyncStatus::notApplicable());
        QVERIFY(QTest::qWaitFor([&] { return answer.isReady(); }, 60000));
        QCOMPARE(m_model->remoteRsyncStatus(), RemoteRsyncStatus::notApplicable());

        // The answer of an older request for the same destination is stale too.
        m_model->selectDestination(server);
        const QCoro::Task<> olderAnswer = m_model->refreshRemoteRsyncStatus();
        // The destination stays the same here, so comparing destinations could not tell that the
        // answer is old; the reset alone makes it stale, and the status must remain at checking.
        m_model->resetRemoteRsyncStatus();
        QVERIFY(QTest::qWaitFor([&] { return olderAnswer.isReady(); }, 60000));
        QCOMPARE(m_model->remoteRsyncStatus(), RemoteRsyncStatus::checking(server.name));
    }

    void stoppingTheRemoteCheckMarksTheStatusFailed()
    {
        m_model->startCheck();
        QVERIFY(QTest::qWaitFor(
            [&] { return m_model->remoteRsyncStatus().status == RemoteRsyncStatus::Case::checking; }, 10000));
        m_model->stop();
        QVERIFY(waitUntilIdle(*m_model));
        QCOMPARE(m_model->progressTitle(), std::string("Check stopped"));
        // A stopped check must not leave the status at checking, where it would seem to be still
        // awaiting an answer.
        QCOMPARE(m_model->remoteRsyncStatus().status, RemoteRsyncStatus::Case::failed);
        QVERIFY(m_model->remoteRsyncStatusIsFailure());
    }

    void headlessCommandsAddTheServerAndSynchronize()
    {
        // Output gathers over all the runs below: starts_with looks at the first command's text,
        // ends_with at the latest, and find at everything so far.
        std::ostringstream out;
        std::ostringstream err;
        QObject context;
        // Built on the same folder as the model, and no command names a source, so the
        // synchronization depends on the settings saved there. The callback answers a password
        // request without a terminal.
        cli::Commands commands(servicesIn(m_folder, m_keepAwake), out, err,
            [this](const std::string&, bool) { return m_server.password; });
        const auto run = [&](std::vector<std::string> arguments) {
            return runToEnd(commands.run(std::move(arguments)), &context);
        };
        QCOMPARE(run({"remote", "add", "--name", "Headless", "--host", "127.0.0.1", "--user", m_server.user, "--folder",
                     (m_server.home / "Headless").string(), "--port", std::to_string(m_server.port)}),
            int(cli::completed));
        QVERIFY(out.str().starts_with("Destination: Headless \u00B7 " + m_server.user + "@127.0.0.1:"));
        QCOMPARE(run({"sync", "--yes"}), int(cli::completed));
        QVERIFY(out.str().find("Remote rsync") != std::string::npos);
        QVERIFY(out.str().ends_with("New index published: Done\n"));
        QVERIFY(fs::exists(m_server.home / "Headless/Artist/Album B/01 Only.flac"));
        QCOMPARE(run({"status"}), int(cli::completed));
        QVERIFY(out.str().find("Remote  rsync  version") != std::string::npos);
    }

    // Resetting an empty pointer does nothing, so this also holds when the suite was skipped
    // before a model was made.
    void cleanupTestCase() { m_model.reset(); }
};

} // namespace vellora

// Supplies a QCoreApplication without a GUI, whose event loop the waits and coroutines above need.
QTEST_GUILESS_MAIN(vellora::RemoteModelTest)
#include "RemoteModelTest.moc"
