#pragma once

#include <QLabel>

namespace vellora {

/// A one-line label that shortens its text with "…" to fit its width; the whole text stays
/// available as `fullText()` and in the tooltip, and is what a selectable one copies. The text is
/// always plain.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void elide();
    void copyFullText() const;

    Qt::TextElideMode m_mode;
    QString m_fullText;
};

} // namespace vellora
