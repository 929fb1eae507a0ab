#pragma once

#include <QDialog>

namespace vellora {

/// The window's keyboard shortcuts, as the Keyboard Shortcuts entry of its menu lists them.
class ShortcutsView : public QDialog {
    Q_OBJECT

public:
    explicit ShortcutsView(QWidget* parent = nullptr);

    struct Shortcut {
        QString keys;
        QString action;
    };
    static QList<Shortcut> shortcuts();
};

} // namespace vellora
