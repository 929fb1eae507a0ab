#include "AppDesign.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace vellora::AppDesign {

QFont font(TextStyle style, bool monospaced)
{
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    const double base = QApplication::font().pointSizeF() > 0 ? QApplication::font().pointSizeF() : 10.0;
    double scale = 1.0;
    switch (style) {
    case TextStyle::largeTitle:
        scale = 2.0;
        break;
    case TextStyle::title2:
        scale = 1.4;
        break;
    case TextStyle::title3:
        scale = 1.2;
        break;
    case TextStyle::headline:
        font.setWeight(QFont::DemiBold);
        break;
    case TextStyle::body:
        break;
    case TextStyle::callout:
        scale = 0.94;
        break;
    case TextStyle::footnote:
    case TextStyle::caption:
        scale = 0.85;
        break;
    case TextStyle::caption2:
        scale = 0.8;
        break;
    }
    font.setPointSizeF(base * scale);
    return font;
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor secondary(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.62F);
    return color;
}

QColor tertiary(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.38F);
    return color;
}

QColor failure(const QPalette& palette)
{
    // A red that reads on light and dark windows alike.
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(255, 105, 97) : QColor(215, 0, 21);
}

} // namespace vellora::AppDesign
