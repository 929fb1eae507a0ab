/*
 * Drives the destination settings sheet of a real main window through its widgets, then checks
 * both what the model holds and the sentence the sheet shows. The first test covers the kept
 * versions and the scrub, which go straight into the model. The other two cover the schedule,
 * which goes through an external command: a shell script takes its place, records its arguments in
 * a file and then either succeeds or refuses. Since that command runs while the window goes on,
 * those tests wait for isSettingSchedule() to turn false before they read the file or the status.
 */
#include "MainWindowFixture.h"
#include "views/DestinationSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// The window sent the user to the terminal for the scrub, the versions kept and the schedule.
class DestinationSettingsTest : public QObject {
    Q_OBJECT

    /// A stand-in vellora-sync-cli that notes its arguments and answers as `answer` says.
    static fs::path standInCommand(const TemporaryFolder& folder, const std::string& answer)
    {
        const fs::path script = folder.path() / "vellora-sync-cli";
        // "$*" joins the arguments with spaces and echo ends them with a newline, so a call with
        // schedule and daily leaves "schedule daily\n". The single > replaces the file, which
        // therefore holds the last call alone. The answer runs last and so decides the exit
        // status: a plain echo succeeds, "exit 1" refuses.
        writeFile(
            script, "#!/bin/sh\necho \"$*\" > '" + (folder.path() / "arguments").string() + "'\n" + answer + "\n");
        // Without the execute permission the script could not be started as a program.
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    static DestinationSettingsView* openSettings(MainWindow& window)
    {
        window.view->presentDestinationSettings();
        return window.view->settingsSheet();
    }

private slots:
    void theVersionsKeptAndTheScrubAreSetWithTheCommandsSentences()
    {
        MainWindow window;
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        QVERIFY(window.named<QWidget>("destinationSettings")->isVisible());
        DestinationSettingsView* sheet = openSettings(window);
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->versionsPolicy()->text(),
            QString(
                "Deleted and replaced files are kept for 90 days, and those of the last 5 synchronizations always."));

        // setValue() does not emit editingFinished(), which a spin box sends on Return or when it
        // loses the focus, so the test emits it to stand for a finished entry.
        sheet->keptDays()->setValue(365);
        emit sheet->keptDays()->editingFinished();
        QCOMPARE(window.model().configuration().destination.keptVersionDays, std::optional<std::int64_t>(365));
        QVERIFY(sheet->versionsPolicy()->text().startsWith("Deleted and replaced files are kept for 365 days"));
        sheet->keepsVersions()->click();
        // Switching the box off reads as 0 days in the model, and the number field is disabled
        // with it.
        QCOMPARE(window.model().keptVersionDays(), std::int64_t{0});
        QCOMPARE(sheet->versionsPolicy()->text(), QString("Deleted and replaced files are not kept."));
        QVERIFY(!sheet->keptDays()->isEnabled());

        sheet->scrubRuns()->setValue(10);
        emit sheet->scrubRuns()->editingFinished();
        // The number is a count of runs: 10 means a tenth of the copies per synchronization, so
        // each file has its turn once in 10. Switching the box off makes it 0.
        QCOMPARE(window.model().scrubRuns(), std::int64_t{10});
        QCOMPARE(sheet->scrubPolicy()->text(),
            QString("Each synchronization verifies 1/10 of the copies by content: every file once in 10 "
                    "synchronizations."));
        sheet->verifiesCopies()->click();
        QCOMPARE(window.model().scrubRuns(), std::int64_t{0});
        QCOMPARE(sheet->scrubPolicy()->text(), QString("Synchronizations verify no copies by content."));
    }

    void theScheduleIsSetByTheCommandAndSaysWhatItSaid()
    {
        // Declared before the window and so destroyed after it: the script stays on disk as long
        // as the window that may run it.
        TemporaryFolder tools;
        MainWindow window;
        window.view->setScheduleCommand(standInCommand(tools, "echo 'Schedule: Runs daily'"));
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        DestinationSettingsView* sheet = openSettings(window);
        QCOMPARE(sheet->schedule()->currentIndex(), 0);
        sheet->schedule()->setCurrentIndex(1);
        // A combo box emits activated() for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand.
        emit sheet->schedule()->activated(1);
        // The command must still count as running right after the signal; QTRY_VERIFY then lets
        // the event loop deliver its end.
        QVERIFY(sheet->isSettingSchedule());
        QTRY_VERIFY(!sheet->isSettingSchedule());
        QCOMPARE(readFile(tools.path() / "arguments"), "schedule daily\n");
        QCOMPARE(sheet->scheduleStatus()->text(), QString("Schedule: Runs daily"));
        QCOMPARE(sheet->schedule()->currentIndex(), 1);
    }

    // What the command refuses, the sheet says, and the choice goes back to what holds.
    void aRefusedScheduleSaysWhyAndStaysAsItWas()
    {
        TemporaryFolder tools;
        MainWindow window;
        window.view->setScheduleCommand(standInCommand(tools,
            "echo 'An on-connect schedule follows a drive, and the destination is a remote location.' >&2; exit 1"));
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        DestinationSettingsView* sheet = openSettings(window);
        sheet->schedule()->setCurrentIndex(3);
        emit sheet->schedule()->activated(3);
        QTRY_VERIFY(!sheet->isSettingSchedule());
        // Index 3 is passed on as two arguments, on-connect and daily. They were recorded although
        // the command then refused, which shows that the refusal came from the command and not
        // from the sheet.
        QCOMPARE(readFile(tools.path() / "arguments"), "schedule on-connect daily\n");
        QCOMPARE(sheet->scheduleStatus()->text(),
            QString("An on-connect schedule follows a drive, and the destination is a remote location."));
        QCOMPARE(sheet->schedule()->currentIndex(), 0);
    }
};

} // namespace vellora

QTEST_MAIN(vellora::DestinationSettingsTest)
#include "DestinationSettingsTest.moc"
