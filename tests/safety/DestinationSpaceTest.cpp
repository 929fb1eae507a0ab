/*
 * Runs the headless commands against a small mounted drive to check that a synchronization is
 * accepted or refused by the space it needs. Each data row sets how many tracks are new, how many
 * exist only at the destination, and whether deleted files are kept. The folders are filled and
 * chosen first, then a check reports the amount to write, and the sync that follows must either
 * complete or fail with the drive unchanged.
 */
#include "CommandSession.h"
#include "Mounts.h"

#include <QTest>

namespace vellora {

using namespace testing;
using namespace cli;
namespace fs = std::filesystem;

namespace {

// Decimal, so that whole tracks print as whole megabytes: 4 tracks give "4.0 MB", where 1,048,576
// bytes each would give "4.2 MB".
constexpr std::size_t kMegabyte = 1'000'000;

// A count of 0 still creates the empty folder.
void writeTracks(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    for (int index = 0; index < count; ++index)
        writeFile(folder / ("take-" + std::to_string(index) + ".wav.part"), std::string(kMegabyte, 'm'));
}

} // namespace

/// A synchronization that cannot fit on the destination's drive is refused before anything
/// there changes; the drive is a real 16 MB tmpfs, so the free space is the kernel's own figure.
class DestinationSpaceTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (const std::string why = whyMountsAreUnavailable(); !why.empty())
            QSKIP(why.c_str());
    }

    void theFilesMustFitOnTheDrive_data()
    {
        QTest::addColumn<int>("newTracks");
        QTest::addColumn<int>("oldTracks");
        QTest::addColumn<bool>("keepsVersions");
        QTest::addColumn<bool>("fits");
        QTest::newRow("fits") << 4 << 0 << true << true;
        QTest::newRow("does not fit") << 20 << 0 << true << false;
        // The 10 old tracks leave about 6 MB free, too little for 10 new ones until the deletions
        // free their space.
        QTest::newRow("the deletions make room") << 10 << 10 << false << true;
        QTest::newRow("kept deletions make no room") << 10 << 10 << true << false;
    }

    void theFilesMustFitOnTheDrive()
    {
        QFETCH(int, newTracks);
        QFETCH(int, oldTracks);
        QFETCH(bool, keepsVersions);
        QFETCH(bool, fits);
        CommandSession session;
        const fs::path source = session.folder.makeFolder("Music");
        const fs::path drive = session.folder.makeFolder("Drive");
        // Mounted before any track is written, or the old tracks would land in the folder beneath
        // the mount and take no space on the drive. Declared after the session, it is also
        // destroyed before it.
        ScopedMount mount = ScopedMount::tmpfs(drive);
        writeTracks(source / "New", newTracks);
        writeTracks(drive / "Old", oldTracks);
        QCOMPARE(session.run({"source", source.string()}), int(completed));
        QCOMPARE(session.run({"destination", drive.string()}), int(completed));
        if (!keepsVersions)
            QCOMPARE(session.run({"versions", "keep", "off"}), int(completed));
        else if (oldTracks > 0)
            writeTracks(drive / ".vellora-versions/2026-12-01 080000/Older", 1);

        // The check completes even in the rows that do not fit; only the sync refuses.
        QCOMPARE(session.run({"check"}), int(completed));
        QVERIFY(session.out.str().find("To write: " + std::to_string(newTracks) + ".0 MB\n") != std::string::npos);

        QCOMPARE(session.run({"sync", "--yes"}), int(fits ? completed : failed));
        const std::string out = session.out.str();
        if (fits) {
            QVERIFY(fs::exists(drive / "New/take-0.wav.part"));
            // Holds for the row without old tracks too, where "Old" is an empty folder that the
            // source lacks.
            QVERIFY(!fs::exists(drive / "Old"));
            return;
        }
        // Refused before the index step, which would have taken library.json away first.
        const std::string needed = std::to_string(newTracks) + ".0 MB";
        QVERIFY2(out.find("Needs " + needed + ", ") != std::string::npos, out.c_str());
        QVERIFY2(
            out.ends_with(keepsVersions && oldTracks > 0 ? " free on " + drive.string()
                        + "; 1.0 MB are kept versions of deleted files. Remove old versions or choose another drive.\n"
                                                         : " free on " + drive.string()
                        + ". Make room at the destination or choose another one, then check again.\n"),
            out.c_str());
        QVERIFY(!fs::exists(drive / "New"));
        QVERIFY(!fs::exists(drive / "library.json"));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::DestinationSpaceTest)
#include "DestinationSpaceTest.moc"
