#pragma once

#include <QToolButton>

namespace vellora {

/// A borderless button showing one symbol in the text colour, redrawn when the colour scheme
/// changes, with a focus ring.
class SymbolButton : public QToolButton {
    Q_OBJECT

public:
    SymbolButton(QString symbolName, int size, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();

    QString m_symbolName;
    int m_size;
};

} // namespace vellora
