#include "ModelFixture.h"
#include "Mounts.h"
#include "TemporaryTrash.h"
#include "engine/KeptVersions.h"
#include "engine/SyncEngine.h"

#include <QTest>
#include <nlohmann/json.hpp>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

namespace {

/// A tagged track, so its album is in library.json under its folder's name.
void track(const fs::path& path, const std::string& release)
{
    fs::create_directories(path.parent_path());
    makeAudio(path, {"-ac", "1", "-ar", "8000", "-c:a", "flac"}, {"TITLE=Song", "MUSICBRAINZ_ALBUMID=" + release},
        "sine=frequency=440:duration=0.1");
}

/// The names music libraries hold that FAT32 and exFAT cannot store as they are.
const std::vector<std::pair<std::string, std::string>> kNames{
    {"AC:DC/Who's Next?/01 Song.flac", "AC\uFF1ADC/Who's Next\uFF1F/01 Song.flac"},
    {"Hits/12\" Mix.flac", "Hits/12\uFF02 Mix.flac"},
    {"Hits/Live *1975*.flac", "Hits/Live \uFF0A1975\uFF0A.flac"},
    {"Hits/<Intro>.flac", "Hits/\uFF1CIntro\uFF1E.flac"},
    {"Hits/A|B.flac", "Hits/A\uFF5CB.flac"},
    {"Hits/A\\B.flac", "Hits/A\uFF3CB.flac"},
    {"Hits/Tab\tName.flac", "Hits/Tab\u2409Name.flac"},
    {"When the Pawn.../01 Song.flac", "When the Pawn\uFF0E\uFF0E\uFF0E/01 Song.flac"},
    {"Demo /01 Song.flac", "Demo\u2420/01 Song.flac"},
    {"Hits/" + std::string(240, 'L') + ".flac", "Hits/" + std::string(240, 'L') + ".flac"},
    {"Caf\u00E9/01 Song.flac", "Caf\u00E9/01 Song.flac"},
    {"Mo\u0308tley/01 Song.flac", "Mo\u0308tley/01 Song.flac"},
};

/// A library, and a drive of the file system named ("exfat", "fat32") mounted as a USB drive.
struct LibraryAndDrive {
    explicit LibraryAndDrive(const std::string& fileSystem)
        : mount(ScopedMount::drive(fileSystem, folder.path() / "drive.img", drive))
    {
        makeLibrary(source);
    }

    TemporaryFolder folder;
    KeepAwakeProbe keepAwake;
    fs::path drive = folder.makeFolder("media/MUSIC");
    ScopedMount mount;
    fs::path source = folder.path() / "Music";
};

} // namespace

/// Names a drive cannot store, on real exFAT (exfat-fuse) and a FUSE file system with FAT's
/// rules: stored under look-alikes, mirrored by those names, and what cannot be stored refused
/// before anything is written. Needs root.
class DriveNamesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (const std::string why = whyMountsAreUnavailable(); !why.empty())
            QSKIP(why.c_str());
    }

    void namesAreStoredUnderLookAlikes_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reserved");
        QTest::newRow("exFAT") << "exfat"
                               << "exFAT"
                               << "Hits/CON.flac";
        QTest::newRow("FAT32") << "fat32"
                               << "FAT32"
                               << "Hits/CON\uFF3F.flac";
    }

    // Before, "AC:DC" failed every run, "When the Pawn..." was deleted and copied again by every
    // run on FAT, and both reported success.
    void namesAreStoredUnderLookAlikes()
    {
        QFETCH(QString, fileSystem);
        QFETCH(QString, shown);
        QFETCH(QString, reserved);
        LibraryAndDrive library(fileSystem.toStdString());
        auto& [folder, keepAwake, drive, mount, source] = library;
        int release = 0;
        for (const auto& [name, stored] : kNames)
            track(source / name, "release-" + std::to_string(++release));
        track(source / "Hits/CON.flac", "release-reserved");

        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string() + "/", drive));
        QVERIFY2(checkAndSynchronize(model), logOf(model));
        for (const auto& [name, stored] : kNames)
            QVERIFY2(fs::is_regular_file(drive / stored), stored.c_str());
        QVERIFY(fs::is_regular_file(drive / reserved.toStdString()));
        QCOMPARE(mirroredFilesOf(drive).count, mirroredFilesOf(source).count);
        QVERIFY(logOf(model).contains("Stored with look-alike characters: AC:DC \u2192 AC\uFF1ADC\n"));

        // The drive's index names what is stored; the source's keeps the source's names.
        const auto index = nlohmann::json::parse(readFile(drive / "library.json"));
        QVERIFY(std::ranges::any_of(
            index, [](const auto& album) { return album["folder_path"] == "AC\uFF1ADC/Who's Next\uFF1F"; }));
        QVERIFY(readFile(source / "library.json").find("\"AC:DC/Who's Next?\"") != std::string::npos);
        const auto names = nlohmann::json::parse(readFile(drive / ".vellora-sync-names.json"));
        QVERIFY(std::ranges::any_of(names["names"],
            [](const auto& entry) { return entry["source"] == "AC:DC" && entry["stored"] == "AC\uFF1ADC"; }));

        // Stable: nothing to do again, and nothing copied by a second synchronization.
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY2(model.hasChecked() && !model.preview().hasChanges(), logOf(model));
        QVERIFY2(checkAndSynchronize(model), logOf(model));
        QCOMPARE(model.syncCompletedSummary().fileCount(), 0);

        // A mirror still: the renamed copy goes with its source, kept under the drive's names.
        const std::string song = readFile(source / "AC:DC/Who's Next?/01 Song.flac");
        fs::remove_all(source / "AC:DC");
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY2(model.lookAlikeNames() && model.lookAlikeNames()->fileSystem == shown.toStdString(), logOf(model));
        QVERIFY2(checkAndSynchronize(model), logOf(model));
        QVERIFY(!fs::exists(drive / "AC\uFF1ADC"));
        QCOMPARE(mirroredFilesOf(drive).count, mirroredFilesOf(source).count);

        // Listed and brought back under the library's names, byte for byte.
        SyncEngine engine(model.configuration());
        const auto runs = engine.keptVersions();
        QCOMPARE(runs.size(), std::size_t{1});
        QCOMPARE(runs[0].files, std::vector<std::string>{"AC:DC/Who's Next?/01 Song.flac"});
        QVERIFY(fs::is_regular_file(
            drive / KeptVersions::folderName / runs[0].name / "AC\uFF1ADC/Who's Next\uFF1F/01 Song.flac"));
        QCOMPARE(engine.restoreKeptVersions(runs[0].name, {"AC:DC"}, source.string(), false, false),
            std::vector<std::string>{"AC:DC/Who's Next?/01 Song.flac"});
        QCOMPARE(readFile(source / "AC:DC/Who's Next?/01 Song.flac"), song);
        QCOMPARE(mirroredFilesOf(source).count, mirroredFilesOf(drive).count + 1);
        QVERIFY2(checkAndSynchronize(model), logOf(model));
        QVERIFY(fs::is_regular_file(drive / "AC\uFF1ADC/Who's Next\uFF1F/01 Song.flac"));
        QCOMPARE(mirroredFilesOf(drive).count, mirroredFilesOf(source).count);

        // A copy under a stored name that changed where sizes and times cannot show it is found by
        // a synchronization's slice, all of the destination here, and copied again. (exfat-fuse
        // moves the time of a file written, so there the change would show.)
        if (fileSystem != "fat32")
            return;
        const fs::path storedSong = drive / "AC\uFF1ADC/Who's Next\uFF1F/01 Song.flac";
        changeUnseen(storedSong, [](std::string& bytes) { bytes.back() ^= 0x01; });
        QVERIFY(model.setScrubRuns(1));
        QVERIFY2(checkAndSynchronize(model), logOf(model));
        QCOMPARE(model.syncCompletedSummary().fileCount(), 0);
        QCOMPARE(readFile(storedSong), song);

        // A library file under a look-alike name that rotted comes back from its stored copy,
        // named either way.
        const TemporaryTrash trash;
        const std::string noise = "AC:DC/Who's Next?/02 Noise.flac";
        makeNoiseFlac(source / noise);
        QVERIFY2(checkAndSynchronize(model), logOf(model));
        const std::string whole = readFile(source / noise);
        for (const std::string& named : {std::string("AC\uFF1ADC/Who's Next\uFF1F/02 Noise.flac"), noise}) {
            changeUnseen(source / noise, [](std::string& bytes) { rotTheAudioIn(bytes); });
            model.startRestoreFromDestination({named});
            QVERIFY(waitUntilIdle(model));
            QVERIFY2(model.outcome()->kind == FlowOutcome::Kind::completed, logOf(model));
            QCOMPARE(readFile(source / noise), whole);
        }
    }

    void namesKeptForTheProgramAreRefusedWhateverTheirCase_data() { namesAreStoredUnderLookAlikes_data(); }

    // Before, the library's own ".Vellora-Versions" hid the kept runs, and its "LIBRARY.JSON"
    // replaced the drive's index, with success reported.
    void namesKeptForTheProgramAreRefusedWhateverTheirCase()
    {
        QFETCH(QString, fileSystem);
        QFETCH(QString, shown);
        LibraryAndDrive library(fileSystem.toStdString());
        auto& [folder, keepAwake, drive, mount, source] = library;
        fs::create_directories(source / ".Vellora-Versions");
        writeFile(source / ".Vellora-Versions/Notes.txt", "the user's own");
        writeFile(source / "LIBRARY.JSON", "the user's own");

        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string() + "/", drive));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(!model.hasChecked());
        const std::string refusal = model.errorMessage().value_or("");
        QVERIFY2(refusal.starts_with("These names cannot be stored on this " + shown.toStdString()
                     + " drive, so nothing was changed:\nAt the top of the library:\n"),
            refusal.c_str());
        for (const char* line :
            {"  .Vellora-Versions takes the name .vellora-versions, which this drive keeps for Vellora Sync's own "
             "files whatever its case. Rename it.",
                "  LIBRARY.JSON takes the name library.json, which this drive keeps for Vellora Sync's own files "
                "whatever its case. Rename it."})
            QVERIFY2(refusal.find(line) != std::string::npos, refusal.c_str());
        QVERIFY(fs::is_empty(drive));
        QCOMPARE(readFile(source / "LIBRARY.JSON"), std::string("the user's own"));
    }

    // Before, one of the two albums was silently missing from the drive.
    void whatCannotBeStoredIsRefusedBeforeAnythingIsWritten()
    {
        LibraryAndDrive library("fat32");
        auto& [folder, keepAwake, drive, mount, source] = library;
        fs::create_directories(source / "Artist/album a");
        writeFile(source / "Artist/album a/01 First.flac", "another rip");
        {
            std::ofstream concert(source / "Concert.flac");
        }
        fs::resize_file(source / "Concert.flac", std::uintmax_t{4} * 1024 * 1024 * 1024);

        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string() + "/", drive));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        QVERIFY(!model.hasChecked());
        QCOMPARE(model.errorMessage().value_or(""),
            std::string("These names cannot be stored on this FAT32 drive, so nothing was changed:\n"
                        "At the top of the library:\n"
                        "  Concert.flac is 4.3 GB; FAT32 cannot hold files of 4 GiB or more.\n"
                        "Artist/:\n"
                        "  Album A and album a differ only in letter case; this drive cannot hold both. Rename one "
                        "of them."));
        QVERIFY(fs::is_empty(drive));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::DriveNamesTest)
#include "DriveNamesTest.moc"
