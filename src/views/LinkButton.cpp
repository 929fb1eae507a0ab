/*
 * Draws a button as link text and takes clicks from mouse and keyboard through `QAbstractButton`.
 * Hover, focus and the pressed state feed the underline in `paintEvent`.
 */
#include "LinkButton.h"

#include "AccessibleRoles.h"
#include "AppDesign.h"

#include <QKeyEvent>
#include <QPainter>

namespace vellora {

namespace {
constexpr int ringPadding = 3;
} // namespace

LinkButton::LinkButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    installAccessibleRoles();
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click follows the link without moving the focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The padding is added on both sides so the focus ring has room around the text: text 60 wide
    // and 16 high gives a hint of 66 by 22.
    return {metrics.horizontalAdvance(text()) + 2 * ringPadding, metrics.height() + 2 * ringPadding};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont shown = font();
    shown.setUnderline(m_hovered || hasFocus() || isDown());
    painter.setFont(shown);
    painter.setPen(isEnabled() ? palette().color(QPalette::Link) : AppDesign::secondary(palette()));
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus())
        AppDesign::drawFocusRing(painter, rect(), palette());
}

void LinkButton::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is excluded so that holding Return follows the link once. Other keys, Space
    // among them, go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void LinkButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    // Nothing else repaints on hover, so the underline would lag without this.
    update();
    QAbstractButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vellora
