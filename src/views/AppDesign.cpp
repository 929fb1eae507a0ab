/*
 * Gives the views their shared look: scaled fonts, the light and dark palettes, and colours
 * derived from whichever palette is passed in. The colour helpers keep no state, so a widget that
 * passes its current palette when painting follows a change of theme. The focus ring is drawn in
 * the same highlight colour that serves as the accent.
 */
#include "AppDesign.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace vellora::AppDesign {

QFont font(TextStyle style, bool monospaced)
{
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    // pointSizeF() is -1 for a font sized in pixels, hence the fallback of 10. The monospaced font
    // is also scaled from the application font's size, so both kinds match in a line of text.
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
    // From a base of 10 points, a large title gets 20 and a footnote 8.5; headline and body stay
    // at 10 and differ in weight.
    font.setPointSizeF(base * scale);
    return font;
}

void showAsSecondary(QWidget* widget)
{
    // Sets a palette role rather than a fixed colour, so the text follows when the palette
    // changes.
    widget->setForegroundRole(QPalette::PlaceholderText);
}

QPalette palette(bool dark)
{
    if (!dark) {
        QPalette colours = QApplication::style()->standardPalette();
        // The style's half-transparent black reads at 3.9:1 only.
        colours.setColor(QPalette::PlaceholderText, QColor(95, 95, 100));
        // White on the style's blue reads at 3.7:1; on this one at 5.2:1.
        colours.setColor(QPalette::Highlight, QColor(32, 112, 184));
        // Greyed-out titles and buttons still read: the style's grey is at 1.6:1.
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            colours.setColor(QPalette::Disabled, role, QColor(105, 105, 110));
        return colours;
    }
    // The dark palette doesn't start from the style's, so the roles the window relies on are set
    // one by one.
    QPalette colours;
    const QColor window(36, 36, 38), base(28, 28, 30), text(235, 235, 240), disabled(160, 160, 166);
    colours.setColor(QPalette::Window, window);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Base, base);
    colours.setColor(QPalette::AlternateBase, window);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Button, QColor(52, 52, 56));
    colours.setColor(QPalette::ButtonText, text);
    colours.setColor(QPalette::ToolTipBase, base);
    colours.setColor(QPalette::ToolTipText, text);
    colours.setColor(QPalette::PlaceholderText, QColor(160, 160, 168));
    colours.setColor(QPalette::Highlight, QColor(64, 156, 255));
    // White on this blue reads at 2.8:1; black at 7.4:1.
    colours.setColor(QPalette::HighlightedText, Qt::black);
    colours.setColor(QPalette::Link, QColor(100, 170, 255));
    colours.setColor(QPalette::BrightText, Qt::white);
    // The shades frames, dividers and scroll bars are drawn in.
    colours.setColor(QPalette::Light, QColor(72, 72, 76));
    colours.setColor(QPalette::Midlight, QColor(60, 60, 64));
    colours.setColor(QPalette::Mid, QColor(84, 84, 90));
    colours.setColor(QPalette::Dark, QColor(22, 22, 24));
    colours.setColor(QPalette::Shadow, Qt::black);
    // Has to come after the calls above: setColor without a group writes to all groups and would
    // overwrite the disabled colours.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(QPalette::Disabled, role, disabled);
    return colours;
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor secondary(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    // Being translucent, the colour blends with whatever it is painted on.
    color.setAlphaF(0.62F);
    return color;
}

QColor failure(const QPalette& palette)
{
    // A red that reads on light and dark windows alike.
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(255, 105, 97) : QColor(215, 0, 21);
}

QColor caution(const QPalette& palette)
{
    // Judges by the window colour itself: the dark palette's (36, 36, 38) has a lightness of 37,
    // below 128, and gets the brighter orange.
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(255, 179, 64) : QColor(178, 80, 0);
}

void drawFocusRing(QPainter& painter, const QRect& frame, const QPalette& palette)
{
    constexpr qreal width = 2.0;
    constexpr qreal radius = 8.0;
    painter.save();
    // Undoes any reduced opacity the caller painted with, so the ring stays at full strength;
    // restore() gives the caller's settings back.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(QPalette::Highlight), width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by half its width keeps the whole stroke
    // inside the frame.
    const qreal inset = width / 2.0;
    const QRectF ring = QRectF(frame).adjusted(inset, inset, -inset, -inset);
    // Never more than half the height: a frame 12 high leaves a ring of 10 and a corner of 5,
    // while one 30 high gets the full 8.
    const qreal corner = std::min(radius, ring.height() / 2.0);
    painter.drawRoundedRect(ring, corner, corner);
    painter.restore();
}

} // namespace vellora::AppDesign
