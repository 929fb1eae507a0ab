/*
 * Keeps Qt from interpreting text as markup, by fixing a label's format or by escaping the text.
 */
#include "PlainText.h"

#include <QLabel>

namespace vellora {

void showAsPlainText(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Being markup for certain, this is never guessed at; pre-wrap keeps line breaks and runs of
    // spaces.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

} // namespace vellora
