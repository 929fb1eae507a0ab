/*
 * Shows a link as rich text with the palette's link colour written into the markup, and rebuilds
 * that markup when the palette changes.
 */
#include "LinkLabel.h"

#include <QEvent>

namespace vellora {

LinkLabel::LinkLabel(QString text, QString target, QWidget* parent)
    : QLabel(parent)
    , m_text(std::move(text))
    , m_target(std::move(target))
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    render();
}

void LinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        render();
}

void LinkLabel::render()
{
    // Passing all three to one arg() call fills them in a single pass, so a "%20" in the target is
    // not taken for a placeholder.
    setText(QStringLiteral("<a href=\"%1\" style=\"color: %2;\">%3</a>")
                .arg(m_target.toHtmlEscaped(), palette().color(QPalette::Link).name(), m_text.toHtmlEscaped()));
}

} // namespace vellora
