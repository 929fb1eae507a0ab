#pragma once

#include <QMessageBox>
#include <functional>

namespace vellora {

/// A question with one button that goes ahead and one that does not (Escape is always the
/// latter), as every confirmation of the window asks it.
struct Confirmation {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString informativeText;
    QString confirmLabel;
    QMessageBox::ButtonRole confirmRole = QMessageBox::AcceptRole;
    QString cancelLabel;
    /// Whether Return goes ahead; never for what deletes or stops.
    bool confirmIsDefault = true;
    /// A box under the message, unticked, that the answer may read; none when empty.
    QString checkBoxLabel = {};
};

/// Opens `confirmation` over `parent`, deleted once answered; `answered` learns whether the
/// user went ahead.
QMessageBox* openConfirmation(QWidget* parent, const Confirmation& confirmation, std::function<void(bool)> answered);

} // namespace vellora
