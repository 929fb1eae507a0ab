/*
 * Watches a dialog being shown and hidden: showing notes which widget had the focus, and hiding
 * gives the focus to the next step's widget if there is one, else to the opener.
 */
#include "FocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

namespace vellora {

FocusReturn::FocusReturn(QDialog* sheet)
    : QObject(sheet)
    , m_sheet(sheet)
{
    sheet->installEventFilter(this);
}

// Call before the sheet is shown; the name holds until it is next hidden.
void FocusReturn::openedBy(QWidget* control)
{
    m_opener = control;
    m_openerNamed = true;
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_sheet)
        return false;
    if (event->type() == QEvent::Show && !m_openerNamed) {
        QWidget* focused = QApplication::focusWidget();
        // Focus already inside the sheet does not count as an opener.
        m_opener = focused && !m_sheet->isAncestorOf(focused) ? focused : nullptr;
    } else if (event->type() == QEvent::Hide) {
        if (QWidget* next = m_nextStep ? m_nextStep() : nullptr)
            next->setFocus(Qt::OtherFocusReason);
        else if (m_opener && m_opener->isVisible() && m_opener->isEnabled())
            m_opener->setFocus(Qt::OtherFocusReason);
        m_openerNamed = false;
    }
    return false;
}

void returnFocusWhenClosed(QDialog* sheet)
{
    new FocusReturn(sheet);
}

} // namespace vellora
