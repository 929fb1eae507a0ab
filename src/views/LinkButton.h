#pragma once

#include <QAbstractButton>

namespace vellora {

/// A text link that acts as a button: one Tab stop with a focus ring, Return or Space follows
/// it, and a screen reader meets it as a link. It draws in the palette's link colour, so it
/// follows a switch between light and dark.
class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace vellora
