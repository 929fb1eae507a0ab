/*
 * Runs synchronization against real tmpfs, loop-mounted ext4 and bind mounts, and takes the mount
 * away before, between or during runs. Most tests build a folder, mount a drive in it, put a
 * library on the source side and then drive a SyncViewModel through check and synchronization,
 * waiting for it to become idle. They then compare the model's error text, its phase and what is
 * left on disk. The bind-mount test skips the model and asks the validator directly. Mounting has
 * to come before the library is made or the model is set up, because what is written earlier would
 * lie hidden beneath the mount.
 */
#include "ModelFixture.h"
#include "Mounts.h"
#include "config/SyncConfigurationValidator.h"

#include <QTest>
#include <nlohmann/json.hpp>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;
using ValidationError = SyncConfigurationValidator::ValidationError;
using Case = ValidationError::Case;

namespace {

// Builds the expected text from the validator's own error, so the tests don't repeat its wording.
// The slash is added because the configured paths end in one: a drive at /mnt/x is named as
// /mnt/x/.
std::string unavailableMessage(Case errorCase, const fs::path& folder)
{
    return ValidationError(errorCase, folder.string() + "/").message();
}

/// The validator's refusal of a configuration, or none when it passes.
std::optional<Case> refusalOf(const SyncConfiguration& configuration)
{
    try {
        SyncConfigurationValidator().validateForRun(configuration);
        return std::nullopt;
    } catch (const ValidationError& error) {
        return error.errorCase();
    }
}

// Only the source gets its closing slash here; the caller passes a destination that already ends
// in one.
SyncConfiguration localConfiguration(const fs::path& source, const std::string& destination)
{
    SyncConfiguration configuration = SyncConfiguration::defaultConfiguration();
    configuration.sourcePath = source.string() + "/";
    configuration.destination.path = destination;
    return configuration;
}

} // namespace

/// Drives that go away, and folders that are one folder by another path: nothing is written to
/// a bare mount point, and a source is never mirrored onto itself. Real mounts; needs root.
class MountSafetyTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so without mounts every one
    // of them is skipped rather than failed.
    void init()
    {
        if (const std::string why = whyMountsAreUnavailable(); !why.empty())
            QSKIP(why.c_str());
    }

    void anUnpluggedDriveIsRefused_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<bool>("driveHoldsTheSource");
        QTest::newRow("tmpfs destination") << "tmpfs" << false;
        QTest::newRow("ext4 destination") << "ext4" << false;
        QTest::newRow("tmpfs source") << "tmpfs" << true;
        QTest::newRow("ext4 source") << "ext4" << true;
    }

    // The drive leaves its empty mount-point folder behind; before, the destination case wrote the
    // whole library there, and the source case deleted the whole destination.
    void anUnpluggedDriveIsRefused()
    {
        QFETCH(QString, fileSystem);
        QFETCH(bool, driveHoldsTheSource);
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        // A blank in the name, as drive names often have, is escaped in the mount table.
        const fs::path drive = folder.makeFolder("media/My Drive");
        // The ext4 image lies beside the mount point, not beneath it, so it is not hidden by its
        // own mount. The mount is declared after the folder and is therefore released first.
        ScopedMount mount = fileSystem == "tmpfs" ? ScopedMount::tmpfs(drive)
                                                  : ScopedMount::loopExt4(folder.path() / "drive.img", drive);
        const fs::path source = driveHoldsTheSource ? drive : folder.makeFolder("Music");
        const fs::path destination = driveHoldsTheSource ? folder.makeFolder("Mirror") : drive;
        // Made only after mounting: when the drive is the source, the files go away with it. Made
        // earlier, they would reappear in the bare folder at unmount, and the check that it is
        // empty would fail.
        makeLibrary(source);

        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        QVERIFY(checkAndSynchronize(model));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(model.hasChecked());
        // Counted while everything is still mounted. It is compared only when the drive holds the
        // source; in the other rows the destination is the drive itself, and its files have gone
        // with it.
        const std::size_t mirrored = regularFileCount(destination);

        mount.unmount();
        const std::string expected = driveHoldsTheSource ? unavailableMessage(Case::sourceUnavailable, source)
                                                         : unavailableMessage(Case::localDestinationUnavailable, drive);
        // The refusal comes within the call itself, so the state and message are read at once,
        // without waiting for the model to become idle.
        model.startSynchronization();
        QVERIFY(!model.isSyncing());
        QCOMPARE(model.errorMessage().value_or(""), expected);
        model.startCheck();
        QVERIFY(!model.isChecking());
        QCOMPARE(model.errorMessage().value_or(""), expected);
        QVERIFY(fs::is_empty(drive));
        if (driveHoldsTheSource)
            QCOMPARE(regularFileCount(destination), mirrored);
    }

    // Settings saved before volumes were remembered: a folder that looks like a drive's
    // left-behind mount point is refused; once the drive is there, its volume is remembered.
    void aFolderChosenBeforeVolumesWereRememberedGetsItsVolume()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path drive = fs::path("/mnt") / folder.path().filename();
        fs::create_directories(drive);
        // A shared_ptr made from nullptr with a deleter still runs that deleter, which makes it a
        // scope guard here. It is declared before the mount, so it runs after the unmount; a
        // folder that is still a mount point can't be removed.
        const std::shared_ptr<void> removeDrive(nullptr, [&](void*) { fs::remove(drive); });
        const std::string source = makeLibrary(folder.path() / "Music");
        fs::create_directories(folder.path() / "settings");
        // Written before the model is created, with neither a "volume" for the destination nor a
        // "sourceVolume"; the end of the test looks for both.
        writeFile(folder.path() / "settings/VelloraSync.Configuration",
            nlohmann::json{{"sourcePath", source},
                {"destination",
                    {{"id", Uuid::generate().toString()}, {"name", "Local folder"}, {"kind", "local"},
                        {"path", drive.string() + "/"}}},
                {"sshKeyPath", (folder.path() / "key").string()}}
                .dump());

        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readLocalRsync(model));
        model.startCheck();
        QVERIFY(!model.isChecking());
        QCOMPARE(model.errorMessage().value_or(""), unavailableMessage(Case::localDestinationUnavailable, drive));

        // The same model and settings as in the refused check; only the mount is new.
        ScopedMount mount = ScopedMount::tmpfs(drive);
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(model.hasChecked());
        // Read back from disk, which shows that the volume was saved and not merely held in
        // memory. The mount point is kept without the closing slash that the path has.
        const auto saved = nlohmann::json::parse(readFile(folder.path() / "settings/VelloraSync.Configuration"));
        QCOMPARE(saved["destination"]["volume"]["mountPoint"].get<std::string>(), drive.string());
        QCOMPARE(saved["destination"]["volume"]["type"].get<std::string>(), std::string("tmpfs"));
        // Only the presence of a mount point is tested, since where the temporary folder's file
        // system is mounted differs between machines.
        QCOMPARE(saved["sourceVolume"]["mountPoint"].is_string(), true);
    }

    // In each row `bound` is mounted again at `boundAt`, while the source stays "Music".
    void aBindMountCannotHideThatTheFoldersOverlap_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("boundAt");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("expected");
        QTest::newRow("source shown inside the destination") << "Music"
                                                             << "Mirror/Music"
                                                             << "Mirror" << int(Case::sourceInsideDestination);
        QTest::newRow("part of the source shown inside the destination")
            << "Music/Artist"
            << "Mirror/Artist"
            << "Mirror" << int(Case::sourceInsideDestination);
        // The destination path "Mirror" lies outside "Music", yet its files also appear at
        // "Music/Mirror", so a mirror would write into its own source.
        QTest::newRow("destination shown inside the source") << "Mirror"
                                                             << "Music/Mirror"
                                                             << "Mirror" << int(Case::destinationInsideSource);
        QTest::newRow("source again by another path") << "Music"
                                                      << "Other"
                                                      << "Other" << int(Case::sameSourceAndDestination);
        // With "Music" bound at "Other", the destination "Other/Artist" is really "Music/Artist",
        // a folder within the source.
        QTest::newRow("a folder above the source by another path")
            << "Music"
            << "Other"
            << "Other/Artist" << int(Case::destinationInsideSource);
    }

    void aBindMountCannotHideThatTheFoldersOverlap()
    {
        QFETCH(QString, bound);
        QFETCH(QString, boundAt);
        QFETCH(QString, destination);
        QFETCH(int, expected);
        TemporaryFolder folder;
        makeLibrary(folder.path() / "Music");
        folder.makeFolder("Mirror");
        // The mount point must exist before the bind. "Other/Artist" is not created here: it
        // appears through the mount, from the library made above.
        const fs::path mountPoint = folder.makeFolder(boundAt.toStdString());
        ScopedMount mount = ScopedMount::bind(folder.path() / bound.toStdString(), mountPoint);

        const auto configuration
            = localConfiguration(folder.path() / "Music", (folder.path() / destination.toStdString()).string() + "/");
        QCOMPARE(refusalOf(configuration), std::optional(Case(expected)));
    }

    // The drive goes away while the music is copied (a lazy unmount lets the copy finish on the
    // detached drive): the new index is not published onto the bare mount point, and the run
    // fails instead of reporting differences left.
    void aDriveLostDuringTheMirrorIsNotWrittenOver()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path drive = folder.makeFolder("Drive");
        ScopedMount mount = ScopedMount::tmpfs(drive);
        const std::string real = BundledRsync::executablePath().value_or("/usr/bin/rsync").string();
        // The blanks around $* let the pattern match the option as a whole word, even in first or
        // last place. The status is saved before the unmount, so the script exits with rsync's own
        // result and not the unmount's.
        const auto rsync = makeStandInRsync(folder.path(),
            "case \" $* \" in *' --no-inc-recursive '*) '" + real + "' \"$@\"; status=$?; " + mount.lazyUnmountCommand()
                + "; exit $status ;; esac");
        SyncViewModel model(servicesIn(folder, keepAwake, rsync));
        QVERIFY(readyToCheck(model, makeLibrary(folder.path() / "Music"), drive));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        model.startSynchronization();
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::synchronizationFailed);
        QCOMPARE(model.errorMessage().value_or(""), unavailableMessage(Case::localDestinationUnavailable, drive));
        QVERIFY(!model.libraryIndexSyncSummary().newIndexPublished);
        // With the mount gone this looks into the bare folder, where an index published too late
        // would have landed.
        QVERIFY(fs::is_empty(drive));
    }

    // Pulled out while the music is copied: rsync fails (here with the files it could no longer
    // write), and the run says what happened rather than rsync's code.
    void aDriveRemovedDuringTheMirrorIsSaidSo()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path drive = folder.makeFolder("Drive");
        ScopedMount mount = ScopedMount::tmpfs(drive);
        const auto rsync = makeStandInRsync(folder.path(),
            "case \" $* \" in *' --no-inc-recursive '*) " + mount.lazyUnmountCommand()
                + "; echo 'rsync: [receiver] mkstemp \"" + drive.string()
                + "/Artist/.01.flac.Xq3bZ1\" failed: No such file or directory (2)' >&2; echo 'rsync error: some "
                  "files/attrs were not transferred (see previous errors) (code 23)' >&2; exit 23 ;; esac");
        SyncViewModel model(servicesIn(folder, keepAwake, rsync));
        QVERIFY(readyToCheck(model, makeLibrary(folder.path() / "Music"), drive));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        model.startSynchronization();
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(model.syncPhase(), SyncOperationPhase::synchronizationFailed);
        // The failed copy gets a message of its own, not the unavailable one, and it names the
        // drive without a closing slash.
        QCOMPARE(model.errorMessage().value_or(""),
            drive.string()
                + " was removed during the synchronization. Connect it again and synchronize again; what was "
                  "already copied stays.");
        QVERIFY(!model.libraryIndexSyncSummary().newIndexPublished);
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::MountSafetyTest)
#include "MountSafetyTest.moc"
