/*
 * Walks the Tab chain of the main window and its sheets in several states: empty, ready,
 * synchronized, checked, failed, running and recovering. Each test brings a window into its state,
 * activates it and hands it to expectCycles(), which walks once with Tab and once with Shift+Tab
 * from the focused widget. The walks are compared with each other and with the widgets that ought
 * to be reachable. Focus rings are found by comparing pictures of a widget with and without the
 * focus. Two tests also press Return on a focused button.
 */
#include "MainWindowFixture.h"
#include "views/AppStyle.h"
#include "views/PreviewListView.h"
#include "views/RecoverDeletedFilesView.h"
#include "views/SyncProgressView.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <map>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

namespace {

// Names a widget for failure messages by the first of these that is not empty: accessible name,
// object name, and for a button its text.
QString describe(const QWidget* widget)
{
    QString name = widget->accessibleName();
    if (name.isEmpty())
        name = widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); name.isEmpty() && button)
        name = button->text();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

QString describe(const std::vector<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* widget : widgets)
        names << describe(widget);
    return names.join(QStringLiteral(", "));
}

/// How the widget itself looks, without its children, whose rings would tell for it.
QImage lookOf(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    // A new QImage has undefined contents, and render() need not paint every pixel. Without the
    // fill two pictures of the same look could differ.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

/// What the keyboard can reach in a window: shown, enabled, taking Tab.
std::vector<QWidget*> reachable(QWidget* window)
{
    std::vector<QWidget*> found;
    // findChildren() also descends into dialogs owned by the window, hence the comparison of
    // window(). A widget with a focus proxy is left out because its focus goes to the proxy, which
    // is tested on its own.
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->window() == window && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            found.push_back(widget);
    return found;
}

/// The stops Tab (or Shift+Tab) makes from the focused widget until it comes back to it, each
/// with how it looks focused and once the focus has moved on.
struct Walk {
    std::vector<QWidget*> stops;
    // Widgets that looked the same with and without the focus.
    std::vector<QWidget*> withoutRing;
    // False when the walk ended before reaching its first widget: the focus stuck, left the window
    // or vanished, or the limit of presses ran out.
    bool cameBack = false;
};

void press(bool backwards)
{
    // Qt reports Shift+Tab as the key Backtab with Shift held, so both are sent. There must be a
    // focused widget to receive them.
    QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
        backwards ? Qt::ShiftModifier : Qt::NoModifier);
}

// Presses Tab until the focus returns to where it began. Starting on A in a window with A, B and
// C, the stops are B and C and cameBack is true; A itself is not listed.
Walk walk(QWidget* window, bool backwards)
{
    Walk result;
    QWidget* first = QApplication::focusWidget();
    std::map<QWidget*, QImage> focused;
    // The limit of 64 presses ends a walk that circles among other widgets without meeting the
    // first one again.
    for (int presses = 0; presses < 64 && QApplication::focusWidget(); ++presses) {
        QWidget* current = QApplication::focusWidget();
        press(backwards);
        QWidget* next = QApplication::focusWidget();
        if (!next || next->window() != window)
            break;
        // By now the focus has moved on, so the widget is drawn without it and compared with the
        // picture taken on arrival. The first widget has no such picture yet and is skipped here.
        if (current != next && focused.contains(current) && lookOf(current) == focused[current])
            result.withoutRing.push_back(current);
        if (next == first) {
            result.cameBack = true;
            break;
        }
        result.stops.push_back(next);
        focused[next] = lookOf(next);
        // The key did not move the focus. The walk ends with cameBack still false, and the caller
        // reports a trap.
        if (current == next)
            break;
    }
    // The first stop was focused before any key was pressed; it is looked at on the way back.
    if (result.cameBack) {
        const QImage firstFocused = lookOf(first);
        press(backwards);
        if (lookOf(first) == firstFocused)
            result.withoutRing.push_back(first);
        // The opposite key puts the focus back on the first widget, which lets the next walk begin
        // at the same place.
        press(!backwards);
    }
    return result;
}

} // namespace

/// Every control of every state one Tab stop, in reading order both ways, with a ring.
class KeyboardTest : public QObject {
    Q_OBJECT

    static bool activate(QWidget* window)
    {
        window->activateWindow();
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }

    /// Tab and Shift+Tab from the focused control each visit every control once, the one in the
    /// reverse order of the other, and every stop shows that it has the focus.
    static void expectCycles(QWidget* window)
    {
        // The walk needs a starting point, so the caller must have activated the window and given
        // it a focused widget.
        QVERIFY(QApplication::focusWidget());
        QWidget* start = QApplication::focusWidget();
        const Walk forwards = walk(window, false);
        QVERIFY2(forwards.cameBack, qPrintable("Tab is trapped: " + describe(forwards.stops)));
        std::vector<QWidget*> cycle = forwards.stops;
        // The walk leaves its starting widget out of the stops; it is put in front to make the
        // cycle complete.
        cycle.insert(cycle.begin(), start);
        // Sorted by address in a copy, because adjacent_find() sees only neighbouring duplicates
        // and set_difference() needs ordered ranges. The cycle itself keeps the visiting order for
        // the messages and the way back.
        std::vector<QWidget*> sorted = cycle;
        std::sort(sorted.begin(), sorted.end());
        QVERIFY2(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(),
            qPrintable("Tab stops twice: " + describe(cycle)));
        std::vector<QWidget*> wanted = reachable(window);
        std::sort(wanted.begin(), wanted.end());
        std::vector<QWidget*> missed;
        std::set_difference(wanted.begin(), wanted.end(), sorted.begin(), sorted.end(), std::back_inserter(missed));
        QVERIFY2(
            missed.empty(), qPrintable("Tab never reaches " + describe(missed) + "; it visits " + describe(cycle)));
        QVERIFY2(forwards.withoutRing.empty(), qPrintable("no focus ring on " + describe(forwards.withoutRing)));

        const Walk backwards = walk(window, true);
        QVERIFY2(backwards.cameBack, qPrintable("Shift+Tab is trapped: " + describe(backwards.stops)));
        // For the cycle A, B, C the reversed range reads C, B, A, and rend() - 1 drops the A. That
        // leaves C, B, just what a backward walk from A lists.
        std::vector<QWidget*> reversed(cycle.rbegin(), cycle.rend() - 1);
        QVERIFY2(backwards.stops == reversed,
            qPrintable("Shift+Tab visits " + describe(backwards.stops) + ", not " + describe(reversed)));
    }

private slots:
    // Runs once before the first test, so the pictures are compared in the application's own
    // style.
    void initTestCase() { AppStyle::install(false); }

    void theEmptyWindow()
    {
        MainWindow window;
        QVERIFY(activate(window.view.get()));
        expectCycles(window.view.get());
    }

    void aWindowReadyToCheck()
    {
        MainWindow window;
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        QVERIFY(activate(window.view.get()));
        // Gives the walk a known starting widget in the rail.
        window.rail("Choose Source")->setFocus(Qt::TabFocusReason);
        expectCycles(window.view.get());
    }

    void aSynchronizedWindowAndItsSheet()
    {
        MainWindow window;
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        QVERIFY(checkAndSynchronize(window.model()));
        auto* sheet = qobject_cast<QDialog*>(window.view->progressView()->window());
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(activate(sheet));
        expectCycles(sheet);

        // The sheet has to be gone before the main window is activated and walked in its
        // synchronized state.
        window.model().setShowProgress(false);
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(activate(window.view.get()));
        window.rail("Choose Source")->setFocus(Qt::TabFocusReason);
        expectCycles(window.view.get());
    }

    void aCheckWithItsPreview()
    {
        MainWindow window;
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));
        auto* sheet = qobject_cast<QDialog*>(window.view->progressView()->window());
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(window.view->progressView()->previewList()->isVisible());
        QVERIFY(activate(sheet));
        expectCycles(sheet);

        // Return on the focused toggle did nothing: it was no button Return could press.
        QPushButton* output = window.view->progressView()->rsyncOutputToggle();
        output->setFocus(Qt::TabFocusReason);
        QTest::keyClick(output, Qt::Key_Return);
        // Return has to press the toggle and show the log, and the dialog must stay open.
        QVERIFY(output->isChecked());
        QVERIFY(window.view->progressView()->log()->isVisible());
        QVERIFY(sheet->isVisible());
    }

    void aFailedSynchronizationsSheet()
    {
        TemporaryFolder scripts;
        MainWindow window(makeFailingRsync(scripts.path(), "--no-inc-recursive"));
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));
        window.model().startSynchronization();
        QVERIFY(waitUntilIdle(window.model()));
        auto* sheet = qobject_cast<QDialog*>(window.view->progressView()->window());
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(window.view->progressView()->tryAgainButton()->isVisible());
        QVERIFY(activate(sheet));
        expectCycles(sheet);
    }

    void aRunningSynchronization()
    {
        TemporaryFolder scripts;
        MainWindow window(makeSlowRsync(scripts.path(), "mirror"));
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));
        window.model().startSynchronization();
        // The file tells that the slow rsync has started, so the sheet is walked while the
        // synchronization is under way.
        QTRY_VERIFY(fs::exists(scripts.path() / "slow.pid"));
        auto* sheet = qobject_cast<QDialog*>(window.view->progressView()->window());
        QVERIFY(activate(sheet));
        expectCycles(sheet);
        // Ends the run and waits for it before the window and the script's folder are destroyed.
        window.model().stop();
        QVERIFY(waitUntilIdle(window.model()));
    }

    void theRecoverySheet()
    {
        MainWindow window;
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        QVERIFY(readyToCheck(window.model(), music.string(), window.folder.makeFolder("Mirror")));
        QVERIFY(checkAndSynchronize(window.model()));
        // The first synchronization copied Album B to the mirror. Removing it from the library and
        // synchronizing again turns those copies into deleted files that the sheet can offer.
        fs::remove_all(music / "Artist/Album B");
        QVERIFY(checkAndSynchronize(window.model()));
        window.model().setShowProgress(false);
        window.view->presentRecovery();
        // The sheet must exist and have finished its work before its tree has an item to select.
        QTRY_VERIFY(window.view->recoverySheet() && !window.view->recoverySheet()->isWorking());
        RecoverDeletedFilesView* sheet = window.view->recoverySheet();
        QVERIFY(activate(sheet));
        sheet->fileTree()->topLevelItem(0)->setSelected(true);
        expectCycles(sheet);

        // Return on the focused Restore closed the sheet and dropped the selection.
        const QPointer<RecoverDeletedFilesView> kept(sheet);
        sheet->restoreButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet->restoreButton(), Qt::Key_Return);
        // The guarded pointer turns null if the sheet is destroyed. Accepting that here ends the
        // wait at once and leaves the failure to the next line, without touching a deleted sheet.
        QTRY_VERIFY(!kept || (sheet->restoreConfirmation() && sheet->restoreConfirmation()->isVisible()));
        QVERIFY(kept && sheet->isVisible());
        QCOMPARE(sheet->selectedPaths(), std::vector<std::string>{"Artist"});
    }
};

} // namespace vellora

QTEST_MAIN(vellora::KeyboardTest)
#include "KeyboardTest.moc"
