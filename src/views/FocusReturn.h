#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace vellora {

/// Hands the keyboard focus back when a sheet closes, so a user who opened it from the keyboard
/// goes on where they were: to the control that held the focus when the sheet opened, or to the
/// one named with `openedBy` (a button that the run shown in the sheet disables meanwhile, which
/// loses the focus before the sheet opens).
class FocusReturn : public QObject {
public:
    explicit FocusReturn(QDialog* sheet);

    void openedBy(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* m_sheet;
    QPointer<QWidget> m_opener;
    bool m_openerNamed = false;
};

/// A FocusReturn for the lifetime of `sheet`.
void returnFocusWhenClosed(QDialog* sheet);

} // namespace vellora
