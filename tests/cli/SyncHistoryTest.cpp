/*
 * Drives the command line through a session with real folders and checks what the "status" command
 * then says about past synchronizations. Nothing is passed between the commands except what the
 * settings keep, so the history line shows what was stored for the destination chosen at that
 * moment. The last tests skip the commands and call the text functions with fixed times, so their
 * results don't depend on the clock.
 */
#include "CommandSession.h"
#include "platform/text/ByteCount.h"
#include "sync/SyncHistoryText.h"

#include <QTest>

namespace vellora {

using namespace testing;
using namespace cli;
namespace fs = std::filesystem;

/// Each destination remembers its last verified synchronization in the settings, so it
/// outlives the program; the window and "status" say it.
class SyncHistoryTest : public QObject {
    Q_OBJECT

    struct Session : CommandSession {
        // The base is constructed before these members, so the inherited `folder` exists when
        // their initializers use it.
        fs::path source = makeLibrary(folder.path() / "Music");
        fs::path drive = folder.makeFolder("Drive");
        fs::path other = folder.makeFolder("Other");

        /// The history line "status" prints for the destination, or empty.
        QString historyLine()
        {
            // The first matching line wins, so output of an earlier "status" still held in `out`
            // would hide the current one.
            run({"status"});
            std::istringstream lines(out.str());
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with("Last verified sync: ") || line.starts_with("Never verified: "))
                    return QString::fromStdString(line);
            // The exit status of "status" is dropped above, so a run that prints neither line also
            // ends here; the tests read the empty string as no record.
            return {};
        }
    };

    static QString mirroredLine(const fs::path& source)
    {
        // The expected totals are counted from the source folder, so they follow the library's
        // contents. "just now" holds for the first 59 seconds, which is the time a test has
        // between the sync and its "status".
        const MirroredFiles files = mirroredFilesOf(source);
        return QString::fromStdString("Last verified sync: just now \u00B7 " + std::to_string(files.count)
            + " files \u00B7 " + formatByteCount(files.bytes));
    }

private slots:
    // Every command runs on a new model, as a new process would: what "status" shows was read
    // back from the settings.
    void aVerifiedSyncIsRememberedForItsDestination()
    {
        Session session;
        QCOMPARE(session.run({"source", session.source.string()}), int(completed));
        QCOMPARE(session.run({"destination", session.drive.string()}), int(completed));
        QCOMPARE(session.historyLine(), QString());
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        const QString verified = mirroredLine(session.source);
        QCOMPARE(session.historyLine(), verified);

        // The record belongs to the destination: the other folder has none, and choosing the drive
        // again brings its line back without another sync.
        QCOMPARE(session.run({"destination", session.other.string()}), int(completed));
        QCOMPARE(session.historyLine(), QString());
        QCOMPARE(session.run({"destination", session.drive.string()}), int(completed));
        QCOMPARE(session.historyLine(), verified);

        // A failed run leaves the record as it was.
        session.rsync = makeFailingRsync(session.folder.path(), " --no-inc-recursive ");
        // The drive no longer matches its record after this, yet the line must stay: it tells of
        // the last verified sync and not of what the drive holds now.
        fs::remove_all(session.drive / "Artist");
        QCOMPARE(session.run({"sync", "--yes"}), int(failed));
        QCOMPARE(session.historyLine(), verified);
    }

    // The verification's dry run reports a file that the mirror never settles.
    void differencesLeftAreSaidBesideTheLastVerifiedSync()
    {
        Session session;
        QCOMPARE(session.run({"source", session.source.string()}), int(completed));
        QCOMPARE(session.run({"destination", session.drive.string()}), int(completed));
        const std::string checked = (session.folder.path() / "checked").string();
        // The first dry run finds no marker file, creates it and reports nothing of its own. Each
        // later one finds the marker, prints one changed file and ends with 0, so the check after
        // the copying still sees a difference. The spaces around $* let the pattern match a first
        // or last argument too.
        session.rsync = makeStandInRsync(session.folder.path(),
            "case \" $* \" in *' --dry-run '*) if [ -e '" + checked
                + "' ]; then echo '>f.st...... |restless.flac'; exit 0; fi; touch '" + checked + "' ;; esac");
        QCOMPARE(session.run({"sync", "--yes"}), int(completedWithRemainingChanges));
        QCOMPARE(session.historyLine(), QString("Never verified: the sync just now left differences"));

        // A verified sync also removes the note about differences: the line must equal the plain
        // one, with nothing after the size.
        session.rsync = BundledRsync::executablePath();
        QCOMPARE(session.run({"sync", "--yes"}), int(completed));
        QCOMPARE(session.historyLine(), mirroredLine(session.source));
    }

    void texts_data()
    {
        // `ago` is in seconds, and units round down: 59 * 60 + 59 is 3599 seconds, still 59
        // minutes. The negative row puts the sync 500 seconds into the future.
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << qint64(59) << "just now";
        QTest::newRow("a minute") << qint64(60) << "1 minute ago";
        QTest::newRow("minutes") << qint64(59 * 60 + 59) << "59 minutes ago";
        QTest::newRow("hours") << qint64(3 * 3600 + 5) << "3 hours ago";
        QTest::newRow("a day") << qint64(86400) << "1 day ago";
        QTest::newRow("days") << qint64(59 * 86400) << "59 days ago";
        QTest::newRow("the clock went back") << qint64(-500) << "just now";
    }

    void texts()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, text);
        constexpr std::int64_t now = 1'765'000'000;
        QCOMPARE(QString::fromStdString(timeAgo(now - ago, now)), text);
        const auto plain = [](std::int64_t count) { return std::to_string(count); };
        // The second value is the time of a later sync that left differences. It equals `now`, so
        // each row ends in "the sync just now", even the one whose verified time lies after it.
        // The 12,400,000,000 bytes read as 12.4 GB because the units are decimal.
        const DestinationHistory history{VerifiedSync{now - ago, 1, 12'400'000'000}, now};
        QCOMPARE(QString::fromStdString(syncHistoryText(history, now, plain).value_or("")),
            "Last verified sync: " + text + " \u00B7 1 file \u00B7 12.4 GB \u00B7 the sync just now left differences");
    }

    void longAgoIsADate()
    {
        // 100 days back is a date, where 59 days were still counted. Time 0 is midnight UTC on 1
        // January 1970, which is still 31 December 1969 in time zones west of it, so both dates
        // pass.
        const std::string text = timeAgo(0, 100 * 86400);
        QVERIFY2(text == "on 1970-01-01" || text == "on 1969-12-31", text.c_str());
        QCOMPARE(syncHistoryText(DestinationHistory{}, 0, [](std::int64_t) { return std::string(); }), std::nullopt);
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::SyncHistoryTest)
#include "SyncHistoryTest.moc"
