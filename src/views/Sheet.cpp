/*
 * Opens a dialog as a window-modal sheet without blocking the caller. The sheet must come from
 * new, since closing deletes it.
 */
#include "Sheet.h"

#include "FocusReturn.h"
#include "KeySequences.h"

#include <QDialog>
#include <QShortcut>

namespace vellora {

void openSheet(QDialog* sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    returnFocusWhenClosed(sheet);
    addSheetShortcuts(sheet);
    sheet->open();
}

void addSheetShortcuts(QDialog* sheet)
{
    auto* close = new QShortcut(sheet);
    close->setKeys(KeySequences::close());
    // reject() is virtual, so a sheet's override also decides what this shortcut does.
    QObject::connect(close, &QShortcut::activated, sheet, &QDialog::reject);
    auto* quit = new QShortcut(sheet);
    quit->setKeys(KeySequences::quit());
    QObject::connect(quit, &QShortcut::activated, sheet, [sheet] {
        // Without a parent widget there is no window to close.
        if (QWidget* window = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr)
            window->close();
    });
}

} // namespace vellora
