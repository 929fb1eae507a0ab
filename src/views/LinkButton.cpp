#include "LinkButton.h"

#include "AppDesign.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

namespace vellora {

namespace {

constexpr int ringPadding = 3;

/// What a screen reader is told: a link, named by its text, that can be pressed.
class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return button()->text().remove(QChar(0x2026));
        return own;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* accessibleLinkFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("vellora::LinkButton") && object->isWidgetType())
        return new AccessibleLink(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

LinkButton::LinkButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleLinkFor);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click follows the link without moving the focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void LinkButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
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
