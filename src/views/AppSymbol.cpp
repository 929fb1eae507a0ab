/*
 * Renders a symbol's SVG resource into a transparent image and recolours it there, so one black
 * drawing serves every colour asked for.
 */
#include "AppSymbol.h"

#include <QPainter>
#include <QSvgRenderer>

namespace vellora::AppSymbol {

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!renderer.isValid())
        return {};
    // The image is made in device pixels: size 34 at a ratio of 1.5 gives 51, and the ratio set on
    // the result makes it 34 logical pixels again.
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // The drawings are black; the colour replaces it, keeping their shape and edges.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace vellora::AppSymbol
