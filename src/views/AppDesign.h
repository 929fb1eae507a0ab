#pragma once

#include <QColor>
#include <QFont>

class QPainter;
class QPalette;
class QRect;
class QWidget;

/// The window's layout constants, in points, and how the design's text styles and colours map
/// onto the Qt style's fonts and the palette, so the window follows the system's light or dark
/// theme.
namespace vellora::AppDesign {

inline constexpr int pageMargin = 28;
inline constexpr int sectionSpacing = 28;
inline constexpr int railWidth = 72;
inline constexpr int railSymbolSize = 34;
inline constexpr int railHeight = 54;
inline constexpr int appIconSize = 48;
inline constexpr int appIconCornerRadius = 9;
inline constexpr QFont::Weight railSymbolWeight = QFont::Bold;
inline constexpr int railSpacing = 26;
inline constexpr int sectionContentSpacing = 5;
inline constexpr double sectionHeaderTracking = 1.5;
inline constexpr int progressBarHeight = 4;

/// The text styles, scaled from the application's font.
enum class TextStyle { largeTitle, title2, title3, headline, body, callout, footnote, caption, caption2 };
QFont font(TextStyle style, bool monospaced = false);

/// Draws the widget's text in the palette's secondary shade, following palette changes.
void showAsSecondary(QWidget* widget);

/// The window's colours for a dark or a light desktop, on the Fusion style.
QPalette palette(bool dark);

QColor accent(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor failure(const QPalette& palette);
/// For what ended with something left to look at: an amber at 3:1 or more on either scheme.
QColor caution(const QPalette& palette);

/// The ring a control draws while it has the keyboard focus, just inside its frame.
void drawFocusRing(QPainter& painter, const QRect& frame, const QPalette& palette);

} // namespace vellora::AppDesign
