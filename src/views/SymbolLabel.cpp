/*
 * Renders a symbol into the label's pixmap, asking a colour function for the current palette's
 * colour at every drawing.
 */
#include "SymbolLabel.h"

#include "AppSymbol.h"

#include <QEvent>

namespace vellora {

SymbolLabel::SymbolLabel(QString symbolName, Colour colour, int size, QWidget* parent)
    : QLabel(parent)
    , m_symbolName(std::move(symbolName))
    , m_colour(colour)
    , m_size(size)
{
    drawSymbol();
}

void SymbolLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        drawSymbol();
}

void SymbolLabel::drawSymbol()
{
    // m_colour is called directly, so it must not be null.
    setPixmap(AppSymbol::pixmap(m_symbolName, m_colour(palette()), m_size, devicePixelRatioF()));
}

} // namespace vellora
