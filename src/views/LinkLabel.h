#pragma once

#include <QLabel>

namespace vellora {

/// A text link in the palette's link colour, kept after a switch between light and dark: a
/// rich-text label otherwise keeps the colour of the palette it was first laid out with.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    LinkLabel(QString text, QString target, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    QString m_text;
    QString m_target;
};

} // namespace vellora
