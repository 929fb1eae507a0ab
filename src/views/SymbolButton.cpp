/*
 * Renders a named symbol from the current palette into the button's icon, once in the constructor
 * and again from changeEvent(), as a finished pixmap cannot follow a palette change.
 */
#include "SymbolButton.h"

#include "AppSymbol.h"

#include <QEvent>

namespace vellora {

SymbolButton::SymbolButton(QString symbolName, int size, QWidget* parent)
    : QToolButton(parent)
    , m_symbolName(std::move(symbolName))
    , m_size(size)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(m_size, m_size));
    // The transparent border already takes the focus ring's 2 pixels, so gaining focus recolours
    // it without moving the symbol.
    setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 8px; padding: 4px; "
                                 "background: transparent; }"
                                 "QToolButton::menu-indicator { image: none; }"
                                 "QToolButton:focus { border-color: palette(highlight); }"));
    drawSymbol();
}

void SymbolButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        drawSymbol();
}

void SymbolButton::drawSymbol()
{
    setIcon(AppSymbol::pixmap(m_symbolName, palette().color(QPalette::WindowText), m_size, devicePixelRatioF()));
}

} // namespace vellora
