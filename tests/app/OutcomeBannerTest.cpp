/*
 * Runs checks and synchronizations in a real main window and reads the banner that reports their
 * outcome. Each test prepares a library and a mirror with readyToCheck, starts a run, waits until
 * the model is idle and then looks at the banner. The progress sheet is a window of its own, so
 * closeTheSheet comes before the focus in the main window is compared.
 */
#include "views/OutcomeBanner.h"

#include "MainWindowFixture.h"
#include "views/SymbolButton.h"
#include "views/SyncProgressView.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// After a failed synchronization the only line in sight at 1366×768 was "26 files completed"
/// in grey, and the focus fell to nowhere.
class OutcomeBannerTest : public QObject {
    Q_OBJECT

    static bool activate(QWidget* window)
    {
        // Activation is a request to the window system, so the caller gets true only once the
        // window really is the active one, and false when the wait runs out.
        window->activateWindow();
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }

    /// Closes the progress sheet as the user does, from the keyboard.
    static void closeTheSheet(MainWindow& window)
    {
        QWidget* sheet = window.view->progressView()->window();
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(activate(sheet));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(activate(window.view.get()));
    }

private slots:
    void eachOutcomeIsSaidAtTheTopWithTheFocusOnIt_data()
    {
        QTest::addColumn<QString>("failingRun");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::newRow("completed") << QString() << int(OutcomeBanner::Tone::success)
                                   << "Synchronization to Mirror completed" << QString();
        QTest::newRow("failed") << "--no-inc-recursive" << int(OutcomeBanner::Tone::failure)
                                << "Synchronization to Mirror failed"
                                << "Show Details";
    }

    void eachOutcomeIsSaidAtTheTopWithTheFocusOnIt()
    {
        QFETCH(QString, failingRun);
        QFETCH(int, tone);
        QFETCH(QString, title);
        QFETCH(QString, action);
        TemporaryFolder scripts;
        // An empty failingRun takes the bundled rsync; the other row gets a script that is kept in
        // scripts, a folder declared first so that it outlives the window.
        MainWindow window(failingRun.isEmpty() ? BundledRsync::executablePath()
                                               : makeFailingRsync(scripts.path(), failingRun.toStdString()));
        window.view->resize(1366, 768);
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        window.rail("Check Synchronization")->click();
        QVERIFY(waitUntilIdle(window.model()));
        closeTheSheet(window);
        window.model().startSynchronization();
        QVERIFY(waitUntilIdle(window.model()));
        OutcomeBanner* banner = window.view->outcomeBanner();
        QVERIFY(banner->isVisible());
        QCOMPARE(int(banner->tone()), tone);
        QCOMPARE(banner->titleLabel()->text(), title);
        QVERIFY(!banner->detailLabel()->text().isEmpty());
        QCOMPARE(banner->actionButton()->isVisible() ? banner->actionButton()->text() : QString(), action);
        // Where the window's first screen shows it.
        const QRect place(banner->mapTo(window.view.get(), QPoint()), banner->size());
        // QRect::bottom() is the last row inside the banner: at y 700 with a height of 68 it is
        // 767 and passes, with 69 it is 768 and fails.
        QVERIFY2(place.bottom() < 768, qPrintable(QString::number(place.bottom())));

        closeTheSheet(window);
        QCOMPARE(QApplication::focusWidget(), banner->focusTarget());
        if (!action.isEmpty()) {
            QTest::keyClick(banner->actionButton(), Qt::Key_Space);
            QTRY_VERIFY(window.view->progressView()->window()->isVisible());
        }
    }

    void aDismissedOutcomeStaysAwayAndTheNextRunClearsIt()
    {
        MainWindow window;
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));
        OutcomeBanner* banner = window.view->outcomeBanner();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->titleLabel()->text(), QString("Check of Mirror completed"));
        closeTheSheet(window);
        // With no action to offer, the focus belongs on the dismiss button. The cast gives both
        // sides of QCOMPARE the same type.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(banner->dismissButton()));
        QTest::keyClick(banner->dismissButton(), Qt::Key_Space);
        QVERIFY(!banner->isVisible());
        // The button that had the focus is hidden now, so the focus must have moved to a widget
        // still in sight.
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
        window.model().setShowProgress(false);
        QVERIFY(!banner->isVisible());

        window.model().startSynchronization();
        // Asked before any event is processed: the model has to be busy, and the old outcome gone,
        // as soon as startSynchronization returns.
        QVERIFY(window.model().isBusy());
        QVERIFY(!banner->isVisible());
        QVERIFY(waitUntilIdle(window.model()));
        QCOMPARE(banner->titleLabel()->text(), QString("Synchronization to Mirror completed"));
        QVERIFY(banner->isVisible());
    }
};

} // namespace vellora

QTEST_MAIN(vellora::OutcomeBannerTest)
#include "OutcomeBannerTest.moc"
