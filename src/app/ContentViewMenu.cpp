// The window's menu and shortcuts, and the sheets they open: help, keyboard shortcuts, About.
#include "ContentView.h"
#include "views/AboutView.h"
#include "views/HelpView.h"
#include "views/KeySequences.h"
#include "views/Sheet.h"
#include "views/ShortcutsView.h"
#include "views/SymbolButton.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>

namespace vellora {

namespace {

// Makes an action that works from the menu and from the keyboard alike. Adding it to the owner is
// what lets its shortcuts fire while the menu is closed, and even when the action is put in no
// menu. The owner is also its QObject parent and so deletes it.
QAction* action(QWidget* owner, const QString& text, const QList<QKeySequence>& keys, Qt::ShortcutContext context)
{
    auto* made = new QAction(text, owner);
    made->setShortcuts(keys);
    made->setShortcutContext(context);
    owner->addAction(made);
    return made;
}

} // namespace

QToolButton* ContentView::buildMainMenu()
{
    m_mainMenu = new QMenu(this);
    m_mainMenu->setObjectName(QStringLiteral("mainMenu"));
    QAction* shortcuts = action(this, tr("&Keyboard Shortcuts"),
        {QKeySequence(QStringLiteral("Ctrl+?")), QKeySequence(QStringLiteral("Ctrl+Shift+?"))}, Qt::WindowShortcut);
    QAction* help = action(this, tr("&Help"), {QKeySequence::HelpContents}, Qt::WindowShortcut);
    QAction* about = action(this, tr("&About Vellora Sync"), {}, Qt::WindowShortcut);
    QAction* quit = action(this, tr("&Quit"), KeySequences::quit(), Qt::WindowShortcut);
    // This action is left out of the menu below and exists for its shortcut alone.
    QAction* closeWindow = action(this, tr("Close Window"), KeySequences::close(), Qt::WindowShortcut);
    connect(shortcuts, &QAction::triggered, this, &ContentView::presentShortcuts);
    connect(help, &QAction::triggered, this, &ContentView::presentHelp);
    connect(about, &QAction::triggered, this, &ContentView::presentAbout);
    // Quit and Close Window both go through close(), so closeEvent can hold either back while a
    // run is going.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    m_mainMenu->addActions({shortcuts, help, about});
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(quit);

    auto* button = new SymbolButton(QStringLiteral("line.3.horizontal"), 20);
    button->setObjectName(QStringLiteral("mainMenuButton"));
    button->setAccessibleName(tr("Main Menu"));
    button->setToolTip(tr("Main Menu"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(m_mainMenu);
    return button;
}

void ContentView::presentHelp()
{
    // One help sheet at a time: a repeated shortcut leaves the open one as it is.
    if (m_help)
        return;
    // An injected m_openLink takes the place of the desktop's own link handler.
    auto opener = m_openLink ? m_openLink : [](const QUrl& link) { return QDesktopServices::openUrl(link); };
    m_help = new HelpView(QStringLiteral(":/help/help.html"), std::move(opener), this);
    openSheet(m_help);
}

void ContentView::presentShortcuts()
{
    if (m_shortcuts)
        return;
    m_shortcuts = new ShortcutsView(this);
    openSheet(m_shortcuts);
}

void ContentView::presentAbout()
{
    if (m_about)
        return;
    // The About sheet gets a callback for the licenses, so it need not know how this window opens
    // sheets.
    m_about = new AboutView(
        QCoreApplication::applicationVersion(), [this] { presentLicenses(); }, this);
    openSheet(m_about);
}

// Closes the window only when the model is idle. During a run the event is ignored and the
// progress sheet is asked for before the stop question, because presentStopConfirmation opens its
// box over that sheet. Agreeing to stop ends the run but leaves the window open, so it has to be
// closed again.
void ContentView::closeEvent(QCloseEvent* event)
{
    if (!m_model->isBusy()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    m_model->setShowProgress(true);
    presentStopConfirmation();
}

} // namespace vellora
