#pragma once

class QDialog;

namespace vellora {

/// Opens `sheet` as every sheet of the window opens: modal to its window, deleted once closed,
/// the focus handed back when it closes, and its shortcuts.
void openSheet(QDialog* sheet);

/// Ctrl+W on `sheet` does what Escape does (closes it, or asks first where Escape asks); Ctrl+Q
/// closes the window under it, which the window's own shortcut cannot reach past a modal sheet.
void addSheetShortcuts(QDialog* sheet);

} // namespace vellora
