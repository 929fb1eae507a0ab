#pragma once

#include <QLabel>

namespace vellora {

/// A symbol in a colour taken from the palette, drawn again when the colour scheme changes: a
/// pixmap drawn once keeps the colour of the scheme it was drawn in.
class SymbolLabel : public QLabel {
    Q_OBJECT

public:
    using Colour = QColor (*)(const QPalette&);

    SymbolLabel(QString symbolName, Colour colour, int size, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();

    QString m_symbolName;
    Colour m_colour;
    int m_size;
};

} // namespace vellora
