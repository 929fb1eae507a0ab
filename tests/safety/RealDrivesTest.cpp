/*
 * Formats image files as small drives, mounts them through loop devices, and runs the sync model
 * and the built command against them. One test copies a library to each file system and expects
 * the next check to find nothing left to do. The others swap mounts under a chosen destination:
 * another drive at the same place must be refused, and the same drive at a new place must be
 * recognized. What was remembered of a drive is read back from the settings file, which the model
 * and the command both keep below the temporary folder.
 */
#include "BuiltCommand.h"
#include "ModelFixture.h"
#include "Mounts.h"
#include "config/SyncConfigurationValidator.h"

#include <QProcess>
#include <QTest>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;
using ValidationError = SyncConfigurationValidator::ValidationError;

namespace {

/// Gives every file and folder below `root` a time with an odd second and nanoseconds, as
/// rips and downloads have, which FAT cannot keep.
void giveOddTimes(const fs::path& root)
{
    std::int64_t second = 1'600'000'001;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const timespec time{second, 123'456'789};
        const timespec times[2] = {time, time};
        ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
        // Steps of two keep every second odd: 1600000001, 1600000003, 1600000005. FAT stores
        // modification times in steps of two seconds, so none of these survives a copy unchanged.
        second += 2;
    }
}

nlohmann::json savedDestination(const TemporaryFolder& folder)
{
    // The file is read anew on each call, so a caller sees what has been saved so far. A missing
    // entry comes back as null, and asking it for a string throws, which fails the test.
    return nlohmann::json::parse(readFile(folder.path() / "settings/VelloraSync.Configuration"))["destination"];
}

} // namespace

/// The drives music is copied to in the field: exFAT and FAT32 USB drives and SD cards, NTFS
/// shared with Windows, ext4. Real file systems on loop devices (FUSE drivers where the kernel
/// has none); needs root.
class RealDrivesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (const std::string why = whyMountsAreUnavailable(); !why.empty())
            QSKIP(why.c_str());
    }

    // The first column picks the branch in ScopedMount::drive, where an unknown name would be made
    // as ext4. The text in the second column would expose such a mix-up.
    void aLibraryVerifiesOnEveryDrive_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("loggedWhatIsNotCopied");
        QTest::newRow("ext4") << "ext4"
                              << "ext4 drive" << false;
        QTest::newRow("exFAT") << "exfat"
                               << "exFAT drive" << true;
        QTest::newRow("NTFS") << "ntfs"
                              << "NTFS drive" << true;
        QTest::newRow("FAT32") << "fat32"
                               << "FAT32 drive" << true;
    }

    // Before, FAT never verified (times to 2 seconds), and permissions the drive cannot keep
    // failed the copy or left differences on every run.
    void aLibraryVerifiesOnEveryDrive()
    {
        QFETCH(QString, fileSystem);
        QFETCH(QString, shown);
        QFETCH(bool, loggedWhatIsNotCopied);
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path drive = folder.makeFolder("media/MUSIC");
        ScopedMount mount = ScopedMount::drive(fileSystem.toStdString(), folder.path() / "drive.img", drive);
        const std::string source = makeLibrary(folder.path() / "Music");
        // Has to come after the library is written and before the first check, or the copy would
        // carry ordinary times.
        giveOddTimes(folder.path() / "Music");

        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source, drive));
        QCOMPARE(QString::fromStdString(model.destinationFileSystemText().value_or("")), shown);
        QVERIFY2(checkAndSynchronize(model), logOf(model));
        // Compared in both directions: the notice must appear for the drives that cannot keep
        // permissions and must stay away on ext4.
        QCOMPARE(logOf(model).contains("are not copied"), loggedWhatIsNotCopied);
        QCOMPARE(mirroredFilesOf(drive).count, mirroredFilesOf(folder.path() / "Music").count);
        QCOMPARE(mirroredFilesOf(drive).bytes, mirroredFilesOf(folder.path() / "Music").bytes);

        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY2(model.hasChecked(), logOf(model));
        // This is where rounded times would show. A song dated 1600000001.123456789 may come back
        // from FAT as 1600000000, more than a second off, and an exact comparison would list it as
        // changed on each run.
        QVERIFY2(!model.preview().hasChanges(), logOf(model));
    }

    void anotherDriveAtTheSamePlaceIsRefused_data()
    {
        QTest::addColumn<bool>("chosenBeforeUuidsWereRead");
        QTest::newRow("chosen now") << false;
        QTest::newRow("chosen before UUIDs were read from devices") << true;
    }

    // Without /dev/disk/by-uuid (as here), a drive was known by its device name: another drive
    // given the same loop device at the same place was taken for it, and emptied.
    void anotherDriveAtTheSamePlaceIsRefused()
    {
        QFETCH(bool, chosenBeforeUuidsWereRead);
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const std::string ownUuid = "6f1d6a2e-3b61-4a4c-9d0e-1f6c2a9b7e01";
        const fs::path drive = folder.makeFolder("media/MUSIC");
        std::optional<ScopedMount> mount
            = ScopedMount::drive("ext4", folder.path() / "own.img", drive, {.uuid = ownUuid, .loopDevice = ""});
        // Copied, not held as a reference: the string belongs to the mount, which is destroyed
        // before the name is needed again.
        const std::string device = mount->loopDevice();
        const std::string source = makeLibrary(folder.path() / "Music");
        if (chosenBeforeUuidsWereRead) {
            fs::create_directories(folder.path() / "settings");
            writeFile(folder.path() / "settings/VelloraSync.Configuration",
                nlohmann::json{{"sourcePath", source},
                    {"destination",
                        {{"id", Uuid::generate().toString()}, {"name", "Local folder"}, {"kind", "local"},
                            {"path", drive.string() + "/"},
                            {"volume", {{"mountPoint", drive.string()}, {"type", "ext4"}, {"source", device}}}}},
                    {"sshKeyPath", (folder.path() / "key").string()}}
                    .dump());
        }
        SyncViewModel model(servicesIn(folder, keepAwake));
        // The older row must not choose its folders anew, since that could record the volume
        // afresh and leave the saved one untested.
        if (!chosenBeforeUuidsWereRead)
            QVERIFY(readyToCheck(model, source, drive));
        QVERIFY(readLocalRsync(model));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY2(model.hasChecked(), logOf(model));
        // Holds for both rows. In the older one the settings gave only mount point, type and
        // device, so the check itself must have added the UUID and label.
        QCOMPARE(savedDestination(folder)["volume"]["uuid"].get<std::string>(), ownUuid);
        QCOMPARE(savedDestination(folder)["volume"]["label"].get<std::string>(), std::string("MUSIC"));

        // The reset cannot be left to emplace. Its argument would be mounted first, on top of the
        // old drive, and destroying the old object would then unmount the path's topmost mount,
        // the new one.
        mount.reset();
        // Mount point, type, label and loop device all equal those of the first drive; the UUID
        // alone tells the two apart.
        mount.emplace(ScopedMount::drive("ext4", folder.path() / "other.img", drive,
            {.uuid = "0d9c8b7a-6f5e-4d3c-8b2a-19f0e7d6c5b4", .loopDevice = device}));
        writeFile(drive / "Their Song.flac", "another drive's music");
        QVERIFY(!model.isDestinationAvailable());
        model.startCheck();
        QVERIFY(!model.isChecking());
        QCOMPARE(model.errorMessage().value_or(""),
            ValidationError(ValidationError::Case::localDestinationUnavailable, drive.string() + "/").message());
        QCOMPARE(readFile(drive / "Their Song.flac"), std::string("another drive's music"));
    }

    // Before, a drive that came back at /media/u/MUSIC1 was only "not available".
    void aDriveAtAnotherPlaceIsOffered()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path image = folder.path() / "drive.img";
        std::optional<ScopedMount> mount = ScopedMount::drive("exfat", image, folder.makeFolder("media/MUSIC"));
        // Created after the mount, so it lies on the drive and moves with the image. Being two
        // folders deep, it shows that followDrive swaps only the mount point:
        // media/MUSIC/Copies/Music becomes media/MUSIC1/Copies/Music.
        const fs::path destination = folder.makeFolder("media/MUSIC/Copies/Music");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, makeLibrary(folder.path() / "Music"), destination));
        QVERIFY2(checkAndSynchronize(model), logOf(model));

        mount.reset();
        const fs::path newPlace = folder.makeFolder("media/MUSIC1");
        mount.emplace(ScopedMount::drive("exfat", image, newPlace));
        model.startCheck();
        // The model only asks at this point; the destination stays as it was until followDrive is
        // called.
        QVERIFY(!model.isChecking());
        QCOMPARE(model.errorMessage().value_or(""), "Drive MUSIC is now at " + newPlace.string() + ". Use it?");

        QVERIFY(model.followDrive());
        QCOMPARE(model.configuration().destination.path, (newPlace / "Copies/Music").string() + "/");
        QVERIFY(!model.errorMessage());
        QCOMPARE(savedDestination(folder)["volume"]["mountPoint"].get<std::string>(), newPlace.string());
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        // No changes means the copy made at the old place was found again at the new one.
        QVERIFY2(model.hasChecked() && !model.preview().hasChanges(), logOf(model));
    }

    // The command says the same, and the schedule's watch follows the drive by itself.
    void theCommandsFollowTheDrive()
    {
        TemporaryFolder folder;
        const QProcessEnvironment environment = [&] {
            QProcessEnvironment values = commandEnvironment(folder.path() / "settings");
            values.remove("DBUS_SESSION_BUS_ADDRESS");
            return values;
        }();
        const auto run = [&](const QStringList& arguments, QString* output = nullptr) {
            return runBuiltCommand(environment, arguments, output);
        };
        const fs::path image = folder.path() / "drive.img";
        std::optional<ScopedMount> mount = ScopedMount::drive("exfat", image, folder.makeFolder("media/MUSIC"));
        const std::string source = makeLibrary(folder.path() / "Music");
        QCOMPARE(run({"source", QString::fromStdString(source)}), 0);
        QCOMPARE(run({"destination", QString::fromStdString(folder.makeFolder("media/MUSIC/Music").string())}), 0);
        QString output;
        QCOMPARE(run({"status"}, &output), 0);
        QVERIFY2(output.contains("/media/MUSIC/Music/ \u00B7 exFAT drive\n"), qPrintable(output));

        mount.reset();
        const fs::path newPlace = folder.makeFolder("media/MUSIC1");
        mount.emplace(ScopedMount::drive("exfat", image, newPlace));
        // The check reports the new place but does not save it. The watch below relies on that, as
        // it must still find the drive moved.
        QCOMPARE(run({"check"}, &output), 1);
        QVERIFY2(output.contains(QString::fromStdString("Drive MUSIC is now at " + newPlace.string()
                     + ". Use it?\n"
                       "To use it: vellora-sync-cli destination --follow-drive\n")),
            qPrintable(output));

        // Started by hand because a watch does not end by itself, and runBuiltCommand would wait
        // two minutes for it.
        QProcess watch;
        watch.setProcessEnvironment(environment);
        watch.setProcessChannelMode(QProcess::MergedChannels);
        watch.start(QString::fromStdString(builtCommand().string()), {"watch", "--at-most", "daily"});
        output.clear();
        // The result is kept and verified only after the watch has been stopped, so a timeout does
        // not leave the test with the process still running. Each readAll returns just the new
        // output, which is why the pieces are collected.
        const bool synchronized = QTest::qWaitFor(
            [&] {
                output += QString::fromUtf8(watch.readAll());
                return output.contains("New index published: Done");
            },
            60000);
        watch.terminate();
        QVERIFY(watch.waitForFinished(10000));
        QVERIFY2(synchronized, qPrintable(output));
        QVERIFY2(
            output.contains(QString::fromStdString("Drive MUSIC is now at " + newPlace.string() + "; following it.")),
            qPrintable(output));
        QVERIFY(fs::exists(newPlace / "Music/library.json"));
        // The watch has saved the new place, so nothing is left to follow and the command ends
        // with status 1.
        QCOMPARE(run({"destination", "--follow-drive"}, &output), 1);
        QCOMPARE(output, QString("Neither the destination's drive nor the source's is mounted at another place.\n"));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::RealDrivesTest)
#include "RealDrivesTest.moc"
