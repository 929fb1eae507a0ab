#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace vellora::AppSymbol {

/// One of the application's own symbols (named as the design names them, "arrow.left"),
/// drawn in one colour at `size` logical pixels; an empty pixmap for an unknown name.
QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);

} // namespace vellora::AppSymbol
