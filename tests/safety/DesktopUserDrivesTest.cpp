#include "DesktopUser.h"
#include "ModelFixture.h"
#include "Mounts.h"
#include "config/SyncConfigurationValidator.h"

#include <QTest>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;
using ValidationError = SyncConfigurationValidator::ValidationError;

namespace {

/// What the drive's file system says of itself, read as root: "UUID", "TYPE"…
std::string superblockValue(const std::string& device, const std::string& name)
{
    ChildProcess blkid = ChildProcess::start("/usr/sbin/blkid", {"-p", "-o", "value", "-s", name, device});
    std::string value = blkid.readOutputToEnd();
    if (blkid.reap() != 0)
        throw std::runtime_error("blkid " + device);
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

/// udev's record of a drive it probed, its label in the escaped form udev keeps beside the
/// plain one.
std::string udevRecord(const std::string& device)
{
    const std::string type = superblockValue(device, "TYPE");
    const std::string uuid = superblockValue(device, "UUID");
    return "E:ID_FS_TYPE=" + type + "\nE:ID_FS_UUID=" + uuid + "\nE:ID_FS_UUID_ENC=" + uuid
        + "\nE:ID_FS_LABEL=MU_IC\nE:ID_FS_LABEL_ENC=MU\\x53IC\nE:ID_FS_USAGE=filesystem\n";
}

/// The blkid cache's line for a drive, as blkid writes it after probing it as root.
std::string blkidCacheLine(const std::string& device)
{
    struct stat status { };
    if (::stat(device.c_str(), &status) != 0)
        throw std::runtime_error("stat " + device);
    std::ostringstream number;
    number << std::hex << status.st_rdev;
    return "<device DEVNO=\"0x" + number.str() + "\" TIME=\"1765000000.1\" LABEL=\"MUSIC\" UUID=\""
        + superblockValue(device, "UUID") + "\" TYPE=\"" + superblockValue(device, "TYPE") + "\">" + device
        + "</device>\n";
}

nlohmann::json savedDestination(const fs::path& settings)
{
    return nlohmann::json::parse(readFile(settings / "vellora-sync/VelloraSync.Configuration"))["destination"];
}

/// A library, its settings and a home of the desktop user's, and the drive's mount point, in
/// a folder the user can reach.
struct DesktopUserFolders {
    TemporaryFolder folder;
    fs::path drive = folder.makeFolder("media/MUSIC");
    fs::path settings = folder.makeFolder("settings");
    SystemRecords records{folder.path() / "run"};
    QProcessEnvironment environment = [this] {
        QProcessEnvironment values = commandEnvironment(settings);
        values.insert("HOME", QString::fromStdString(folder.makeFolder("home").string()));
        return values;
    }();

    fs::path source() const { return folder.path() / "Music"; }

    /// Hands everything but the drive (mounted for the user already) to the user, in a folder
    /// the user may enter.
    void giveToUser() const
    {
        fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        for (const fs::path& path : {source(), settings, folder.path() / "home"})
            giveToDesktopUser(path);
    }

    /// Runs the command as the user; what a failed run printed goes to the test's log.
    int run(const QStringList& arguments, QString* output = nullptr) const
    {
        QString printed;
        const int status = runBuiltCommandAsDesktopUser(environment, records, arguments, &printed);
        if (status != 0)
            qWarning("%s", qPrintable(printed));
        if (output)
            *output = printed;
        return status;
    }
};

} // namespace

/// Drives as the desktop mounts them for its user, who may not open their devices: what the
/// drive is and how it stores names come from what the system recorded when it appeared. Real
/// file systems on loop devices, the real command run as an ordinary user; needs root to set up.
class DesktopUserDrivesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (const std::string why = whyMountsAreUnavailable(); !why.empty())
            QSKIP(why.c_str());
    }

    void aFuseDriveIsKnownByWhatTheSystemRecorded_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exFAT, udev") << "exfat"
                                     << "udev"
                                     << "exFAT drive";
        QTest::newRow("NTFS, udev") << "ntfs"
                                    << "udev"
                                    << "NTFS drive";
        QTest::newRow("exFAT, blkid cache") << "exfat"
                                            << "blkid"
                                            << "exFAT drive";
    }

    // Before, the user's exFAT drive was a "fuseblk drive": names were not mapped, so "AC:DC"
    // failed the synchronization on exFAT and was stored as it is on NTFS, where Windows cannot
    // open it.
    void aFuseDriveIsKnownByWhatTheSystemRecorded()
    {
        QFETCH(QString, fileSystem);
        QFETCH(QString, record);
        QFETCH(QString, shown);
        DesktopUserFolders user;
        ScopedMount mount = ScopedMount::drive(fileSystem.toStdString(), user.folder.path() / "drive.img", user.drive,
            {.uuid = "", .loopDevice = "", .owner = kDesktopUser});
        if (record == "udev")
            writeFile(user.records.udevRecordOf(mount.loopDevice()), udevRecord(mount.loopDevice()));
        else
            writeFile(user.records.blkidCache(), blkidCacheLine(mount.loopDevice()));
        const std::string uuid = superblockValue(mount.loopDevice(), "UUID");
        makeLibrary(user.source());
        fs::create_directories(user.source() / "AC:DC");
        fs::copy_file(user.source() / "Unknown/01 Mystery.flac", user.source() / "AC:DC/01 Song.flac");
        user.giveToUser();

        QString output;
        QCOMPARE(user.run({"source", QString::fromStdString(user.source().string())}), 0);
        QCOMPARE(user.run({"destination", QString::fromStdString(user.drive.string())}), 0);
        QCOMPARE(user.run({"status"}, &output), 0);
        QVERIFY2(output.contains(" \u00B7 " + shown + "\n"), qPrintable(output));
        const nlohmann::json volume = savedDestination(user.settings)["volume"];
        QCOMPARE(volume.value("uuid", std::string()), uuid);
        QCOMPARE(volume.value("label", std::string()), std::string("MUSIC"));
        QVERIFY2(user.run({"sync", "--yes"}, &output) == 0, qPrintable(output));
        QVERIFY(fs::is_regular_file(user.drive / "AC\uFF1ADC/01 Song.flac"));
        QVERIFY(!fs::exists(user.drive / "AC:DC"));

        // Known, the drive may have files deleted: the mirror follows the library.
        fs::remove(user.source() / "Artist/notes.txt");
        QVERIFY2(user.run({"sync", "--yes"}, &output) == 0, qPrintable(output));
        QVERIFY(!fs::exists(user.drive / "Artist/notes.txt"));
    }

    // Before, an unknown FUSE drive was taken for a Linux one, and for whichever drive had been
    // at its device before.
    void nothingIsDeletedOnAFuseDriveNothingIdentifies()
    {
        DesktopUserFolders user;
        ScopedMount mount = ScopedMount::drive("exfat", user.folder.path() / "drive.img", user.drive,
            {.uuid = "", .loopDevice = "", .owner = kDesktopUser});
        makeLibrary(user.source());
        user.giveToUser();
        // Runs kept long ago, the oldest past its days: removed on a drive that is known.
        for (const char* run :
            {"2020-01-01 000000", "2020-12-01 000000", "2020-12-02 000000", "2020-12-03 000000", "2020-12-04 000000"}) {
            fs::create_directories(user.drive / ".vellora-versions" / run);
            writeFile(user.drive / ".vellora-versions" / run / "Old.flac", "kept");
        }

        QString output;
        QCOMPARE(user.run({"source", QString::fromStdString(user.source().string())}), 0);
        QCOMPARE(user.run({"destination", QString::fromStdString(user.drive.string())}), 0);
        QVERIFY2(user.run({"sync", "--yes"}, &output) == 0, qPrintable(output));
        QVERIFY(fs::is_regular_file(user.drive / "Artist/notes.txt"));
        QVERIFY(fs::is_regular_file(user.drive / ".vellora-versions/2020-01-01 000000/Old.flac"));
        QVERIFY2(output.contains("Kept runs older than the days to keep stay: nothing tells which drive the "
                                 "destination is on, so nothing is deleted there\n"),
            qPrintable(output));

        fs::remove(user.source() / "Artist/notes.txt");
        QCOMPARE(user.run({"sync", "--yes"}, &output), 1);
        QVERIFY2(output.contains(QString::fromStdString("Nothing is deleted on the drive at " + user.drive.string()
                     + " (1 to delete): as this user, the system tells neither which drive it is nor its file "
                       "system. Nothing was changed.")),
            qPrintable(output));
        QCOMPARE(readFile(user.drive / "Artist/notes.txt"), std::string("liner notes"));
        QVERIFY(fs::is_regular_file(user.drive / "library.json"));
    }

    // Before, without /dev/disk/by-uuid the user's drive was known by its device name alone, and
    // another drive given that device at the same place was emptied.
    void anotherDriveAtTheSamePlaceIsRefused()
    {
        DesktopUserFolders user;
        std::optional<ScopedMount> mount = ScopedMount::drive("ext4", user.folder.path() / "own.img", user.drive,
            {.uuid = "6f1d6a2e-3b61-4a4c-9d0e-1f6c2a9b7e01", .loopDevice = "", .owner = kDesktopUser});
        const std::string device = mount->loopDevice();
        writeFile(user.records.udevRecordOf(device), udevRecord(device));
        const fs::path music = user.drive / "Music";
        fs::create_directory(music);
        giveToDesktopUser(music);
        makeLibrary(user.source());
        user.giveToUser();
        QCOMPARE(user.run({"source", QString::fromStdString(user.source().string())}), 0);
        QCOMPARE(user.run({"destination", QString::fromStdString(music.string())}), 0);
        QCOMPARE(user.run({"check"}), 0);

        mount.reset();
        mount.emplace(ScopedMount::drive("ext4", user.folder.path() / "other.img", user.drive,
            {.uuid = "0d9c8b7a-6f5e-4d3c-8b2a-19f0e7d6c5b4", .loopDevice = device, .owner = kDesktopUser}));
        writeFile(user.records.udevRecordOf(device), udevRecord(device));
        fs::create_directory(music);
        writeFile(music / "Their Song.flac", "another drive's music");
        giveToDesktopUser(music);
        QString output;
        QCOMPARE(user.run({"sync", "--yes"}, &output), 1);
        QVERIFY2(
            output.contains(QString::fromStdString(
                ValidationError(ValidationError::Case::localDestinationUnavailable, music.string() + "/").message())),
            qPrintable(output));
        QCOMPARE(readFile(music / "Their Song.flac"), std::string("another drive's music"));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::DesktopUserDrivesTest)
#include "DesktopUserDrivesTest.moc"
