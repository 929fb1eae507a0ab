#pragma once

#include <QString>

class QLabel;

namespace vellora {

// Text from outside (folder and profile names, rsync's and ssh's messages, a server's banner)
// is shown as it is: anything in it that looks like markup must never be rendered.

/// Makes the label show its text literally.
void showAsPlainText(QLabel* label);

/// A tooltip that shows `text` literally; Qt guesses rich text for tooltips from their content.
QString plainToolTip(const QString& text);

} // namespace vellora
