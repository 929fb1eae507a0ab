/*
 * Paints a rail symbol whose size and opacity both come from one number, m_scale. Pressing or
 * releasing runs m_press towards the pressed or the resting scale; each step stores its value in
 * m_scale and asks for a repaint. The colour is worked out anew at paint time from the enabled and
 * active states and the current palette.
 */
#include "AppRailButton.h"

#include "AppDesign.h"
#include "AppSymbol.h"

#include <QPainter>
#include <QVariantAnimation>

namespace vellora {

QColor AppRailSymbol::colour(const QPalette& palette) const
{
    if (isEnabled || isActive)
        return AppDesign::accent(palette);
    QColor dimmed = AppDesign::secondary(palette);
    dimmed.setAlphaF(0.28F);
    return dimmed;
}

AppRailButton::AppRailButton(QString symbolName, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbolName(std::move(symbolName))
    , m_press(new QVariantAnimation(this))
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(AppDesign::railWidth, AppDesign::railHeight);
    m_press->setDuration(AppRailButtonStyle::animationMilliseconds);
    m_press->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        update();
    });
    // Starting from the current m_scale, not from 1, lets a press that interrupts a running
    // release carry on without a jump.
    connect(this, &QAbstractButton::pressed, this, [this] {
        m_press->stop();
        m_press->setStartValue(m_scale);
        m_press->setEndValue(AppRailButtonStyle::pressedScale);
        m_press->start();
    });
    connect(this, &QAbstractButton::released, this, [this] {
        m_press->stop();
        m_press->setStartValue(m_scale);
        m_press->setEndValue(1.0);
        m_press->start();
    });
}

void AppRailButton::setActive(bool active)
{
    if (m_isActive == active)
        return;
    m_isActive = active;
    update();
}

QSize AppRailButton::sizeHint() const
{
    return {AppDesign::railWidth, AppDesign::railHeight};
}

void AppRailButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Opacity follows the scale: 1 at rest, pressedOpacity when fully pressed.
    const double pressed = (1.0 - m_scale) / (1.0 - AppRailButtonStyle::pressedScale);
    // Halfway, at scale 0.97, pressed is 0.03 / 0.06 = 0.5 and the opacity 1 - 0.5 × 0.22 = 0.89.
    painter.setOpacity(1.0 - pressed * (1.0 - AppRailButtonStyle::pressedOpacity));
    const QPointF centre = QRectF(rect()).center();
    // With the origin at the centre before scaling, the symbol shrinks towards its middle, not
    // towards the top left corner.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    const int size = AppDesign::railSymbolSize;
    const QPixmap image = AppSymbol::pixmap(m_symbolName, symbol().colour(palette()), size, devicePixelRatioF());
    painter.drawPixmap(QPointF(-size / 2.0, -size / 2.0), image);
    if (hasFocus()) {
        // The ring is given in widget coordinates, so the symbol's shift and scale must go first.
        painter.resetTransform();
        AppDesign::drawFocusRing(painter, rect(), palette());
    }
}

} // namespace vellora
