#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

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
    /// Where the next step is once the sheet closes, when it names one; the opener otherwise.
    void preferWhenClosed(std::function<QWidget*()> nextStep) { m_nextStep = std::move(nextStep); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* m_sheet;
    QPointer<QWidget> m_opener;
    bool m_openerNamed = false;
    std::function<QWidget*()> m_nextStep;
};

/// A FocusReturn for the lifetime of `sheet`.
void returnFocusWhenClosed(QDialog* sheet);

} // namespace vellora
