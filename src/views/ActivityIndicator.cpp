/*
 * Draws an arc that a timer turns by 30 degrees every 40 ms, a full turn in 12 steps or 480 ms;
 * show and hide events start and stop the timer.
 */
#include "ActivityIndicator.h"

#include "AppDesign.h"

#include <QPainter>
#include <QTimer>

namespace vellora {

ActivityIndicator::ActivityIndicator(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(sizeHint());
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppDesign::secondary(palette()), 2.0, Qt::SolidLine, Qt::RoundCap));
    // Qt takes sixteenths of a degree, counted counter-clockwise, so the minus sign turns the arc
    // clockwise. The inset keeps the thick pen inside the widget.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
}

void ActivityIndicator::showEvent(QShowEvent* event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace vellora
