/*
 * Keeps the whole text in m_fullText and shows a shortened form of it, made afresh when the text
 * or the width changes. Copying, by key or by menu, takes the whole text.
 */
#include "ElidedLabel.h"

#include "PlainText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace vellora {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent)
    , m_mode(mode)
{
    // Ignoring the width hint lets the layout choose the width, so a long text does not widen the
    // window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    showAsPlainText(this);
}

void ElidedLabel::setFullText(const QString& text)
{
    if (text == m_fullText && !text.isEmpty())
        return;
    m_fullText = text;
    setToolTip(plainToolTip(text));
    // A screen reader reads the whole text, not the tool tip's markup.
    setAccessibleName(text);
    setAccessibleDescription(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

// What is selected is the shortened text; copying it would copy the "…".
void ElidedLabel::keyPressEvent(QKeyEvent* event)
{
    // A label whose text cannot be selected leaves the key to QLabel.
    if (event->matches(QKeySequence::Copy) && (textInteractionFlags() & Qt::TextSelectableByMouse)) {
        copyFullText();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ElidedLabel::contextMenuEvent(QContextMenuEvent* event)
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) {
        QLabel::contextMenuEvent(event);
        return;
    }
    // Replaces QLabel's own menu, whose Copy would take the shortened text.
    QMenu menu(this);
    connect(menu.addAction(tr("Copy")), &QAction::triggered, this, &ElidedLabel::copyFullText);
    menu.exec(event->globalPos());
}

void ElidedLabel::copyFullText() const
{
    QGuiApplication::clipboard()->setText(m_fullText);
}

// Starts from m_fullText, not from the text on show, so a label that grows gets its words back.
void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_fullText, m_mode, qMax(width(), 1)));
}

} // namespace vellora
