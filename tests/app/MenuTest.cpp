/*
 * Opens the main window's sheets through shortcuts, links, buttons and direct calls, and checks
 * what they say and how they close. Key presses go to a window that was activated first, and
 * sheets are awaited with QTRY_VERIFY because they may appear or vanish only after the event loop
 * has run. The last test uses a slow rsync to compare quitting during a run with quitting when
 * idle.
 */
#include "MainWindowFixture.h"
#include "views/AboutView.h"
#include "views/HelpView.h"
#include "views/ShortcutsView.h"
#include "views/SyncProgressView.h"
#include "views/SyncThirdPartyLicensesView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// The window's menu and the desktop's shortcuts: Help, Keyboard Shortcuts, About, Ctrl+W, Ctrl+Q.
class MenuTest : public QObject {
    Q_OBJECT

    static bool activate(QWidget* window)
    {
        window->activateWindow();
        // Activation is up to the window system and takes time, so this waits until Qt names the
        // window as the active one.
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }

    template <typename Sheet> static QPushButton* buttonIn(Sheet* sheet, const QString& text)
    {
        // The word template is needed because the type of sheet is a template parameter; without
        // it the < would be read as a comparison.
        for (auto* button : sheet->template findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

private slots:
    // The About sheet is expected to show this number, so it is set before the first window is
    // built.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3")); }

    void theMenuHoldsShortcutsHelpAboutAndQuit()
    {
        MainWindow window;
        QStringList entries;
        // The ampersands mark mnemonics and are removed to compare the words as the user reads
        // them.
        for (const QAction* entry : window.view->mainMenu()->actions())
            if (!entry->isSeparator())
                entries << entry->text().remove(QLatin1Char('&'));
        QCOMPARE(entries, (QStringList{"Keyboard Shortcuts", "Help", "About Vellora Sync", "Quit"}));
    }

    // Help hid behind the logo and, without a browser, did nothing at all.
    void f1OpensTheHelpThatShipsWithTheApplication()
    {
        MainWindow window;
        std::vector<QUrl> opened;
        bool browserThere = false;
        // The opener notes each link and answers with browserThere. It holds both variables by
        // reference, so changing the flag later changes its answer without setting a new opener.
        window.view->setLinkOpener([&](const QUrl& link) {
            opened.push_back(link);
            return browserThere;
        });
        QVERIFY(activate(window.view.get()));
        QTest::keyClick(window.view.get(), Qt::Key_F1);
        QTRY_VERIFY(window.view->helpSheet() && window.view->helpSheet()->isVisible());
        HelpView* help = window.view->helpSheet();
        QVERIFY(help->page()->toPlainText().contains("First steps"));
        QVERIFY(help->page()->toPlainText().contains("Recover Deleted Files"));

        const QUrl support("https://vellora.app/app-support/vellora-sync/#help");
        // Emitting the signal stands for a click on a link in the page.
        emit help->page()->anchorClicked(support);
        QCOMPARE(opened, std::vector<QUrl>{support});
        QVERIFY(help->statusLabel()->isVisible());
        QCOMPARE(help->statusLabel()->text(),
            "No web browser opened " + support.toString() + ". Copy the address into a browser on any device.");
        browserThere = true;
        emit help->page()->anchorClicked(support);
        // The same link now opens, and the message about the earlier failure has to go away.
        QVERIFY(!help->statusLabel()->isVisible());
    }

    void ctrlQuestionMarkListsTheShortcutsAndCtrlWClosesTheSheet()
    {
        MainWindow window;
        QVERIFY(activate(window.view.get()));
        QTest::keySequence(window.view.get(), QKeySequence(QStringLiteral("Ctrl+?")));
        QTRY_VERIFY(window.view->shortcutsSheet() && window.view->shortcutsSheet()->isVisible());
        QVERIFY(activate(window.view->shortcutsSheet()));
        QTest::keySequence(window.view->shortcutsSheet(), QKeySequence(QStringLiteral("Ctrl+W")));
        // Closing must also clear the view's pointer to the sheet, not just hide it, while the
        // main window stays open.
        QTRY_VERIFY(!window.view->shortcutsSheet());
        QVERIFY(window.view->isVisible());
    }

    void aboutSaysTheVersionAndLeadsToTheLicences()
    {
        MainWindow window;
        window.view->presentAbout();
        QTRY_VERIFY(window.view->aboutSheet() && window.view->aboutSheet()->isVisible());
        auto* version = window.view->aboutSheet()->findChild<QLabel*>("version");
        QVERIFY(version);
        QCOMPARE(version->text(), QString("Version 1.2.3"));
        // The text is matched exactly, so it needs the single ellipsis character and not three
        // dots.
        buttonIn(window.view->aboutSheet(), "Third-Party Licenses\u2026")->click();
        QTRY_VERIFY(window.view->licensesSheet() && window.view->licensesSheet()->isVisible());
    }

    void ctrlQClosesAnIdleWindowAndAsksWhileARunWorks()
    {
        TemporaryFolder scripts;
        MainWindow window(makeSlowRsync(scripts.path(), "mirror"));
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));
        window.model().startSynchronization();
        // Waits for the slow rsync's file, so Ctrl+Q arrives while a run is really working.
        QTRY_VERIFY(fs::exists(scripts.path() / "slow.pid"));
        QWidget* sheet = window.view->progressView()->window();
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(activate(sheet));
        // The sheet is the active window here, so this also shows that the shortcut works from the
        // sheet.
        QTest::keySequence(sheet, QKeySequence(QStringLiteral("Ctrl+Q")));
        QTRY_VERIFY(window.view->stopConfirmation() && window.view->stopConfirmation()->isVisible());
        QVERIFY(window.view->isVisible());
        // Asking alone changes nothing: the window stays and the run continues until Stop is
        // pressed.
        QVERIFY(window.model().isSyncing());
        buttonOf(window.view->stopConfirmation(), "Stop")->click();
        QVERIFY(waitUntilIdle(window.model()));

        window.model().setShowProgress(false);
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(activate(window.view.get()));
        QTest::keySequence(window.view.get(), QKeySequence(QStringLiteral("Ctrl+Q")));
        // With no run left, the same shortcut closes the window without waiting for an answer.
        QTRY_VERIFY(!window.view->isVisible());
    }
};

} // namespace vellora

QTEST_MAIN(vellora::MenuTest)
#include "MenuTest.moc"
