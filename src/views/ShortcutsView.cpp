/*
 * Builds a dialog from a static table of key names and actions, turning each entry into a row with
 * a bold key label beside its description. The table is text only and binds no keys, so it must be
 * kept in step by hand with the code that handles them.
 */
#include "ShortcutsView.h"

#include "AppDesign.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace vellora {

QList<ShortcutsView::Shortcut> ShortcutsView::shortcuts()
{
    return {
        {tr("Tab, Shift+Tab"), tr("Move between controls")},
        {tr("Return, Space"), tr("Press the focused button or link")},
        {tr("Up, Down"), tr("Move through the destination menu")},
        {tr("Escape"), tr("Close a sheet; while a run works, ask whether to stop it")},
        {QStringLiteral("F1"), tr("Help")},
        {tr("Ctrl+?"), tr("Keyboard shortcuts")},
        {tr("Ctrl+W"), tr("Close the window or the sheet in front")},
        {tr("Ctrl+Q"), tr("Quit")},
    };
}

ShortcutsView::ShortcutsView(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Keyboard Shortcuts"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    auto* title = new QLabel(tr("Keyboard Shortcuts"));
    title->setFont(AppDesign::font(AppDesign::TextStyle::headline));
    column->addWidget(title);
    auto* list = new QFormLayout;
    list->setHorizontalSpacing(24);
    for (const Shortcut& shortcut : shortcuts()) {
        auto* keys = new QLabel(shortcut.keys);
        // Only the weight changes; family and size stay those of the label.
        QFont bold = keys->font();
        bold.setBold(true);
        keys->setFont(bold);
        list->addRow(keys, new QLabel(shortcut.action));
    }
    column->addLayout(list);
    auto* buttons = new QDialogButtonBox;
    // The reject role makes Done end in reject(), as Escape does, and as the default button it
    // also answers Return.
    buttons->addButton(tr("Done"), QDialogButtonBox::RejectRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

} // namespace vellora
