/*
 * Builds a message box from a Confirmation, opens it without blocking and reports the answer
 * through a callback.
 */
#include "ConfirmationBox.h"

#include "AppDesign.h"
#include "FocusReturn.h"

#include <QCheckBox>
#include <QPushButton>

namespace vellora {

QMessageBox* openConfirmation(QWidget* parent, const Confirmation& confirmation, std::function<void(bool)> answered)
{
    auto* box
        = new QMessageBox(confirmation.icon, confirmation.title, confirmation.text, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(confirmation.informativeText);
    QPushButton* confirm = box->addButton(confirmation.confirmLabel, confirmation.confirmRole);
    if (confirmation.confirmRole == QMessageBox::DestructiveRole) {
        // What deletes or stops reads in the failure colour.
        QPalette colours = confirm->palette();
        colours.setColor(QPalette::ButtonText, AppDesign::failure(colours));
        confirm->setPalette(colours);
    }
    QPushButton* cancel = box->addButton(confirmation.cancelLabel, QMessageBox::RejectRole);
    // Return follows confirmIsDefault, while Escape stays with cancel whichever button is the
    // default.
    box->setDefaultButton(confirmation.confirmIsDefault ? confirm : cancel);
    box->setEscapeButton(cancel);
    if (!confirmation.checkBoxLabel.isEmpty())
        box->setCheckBox(new QCheckBox(confirmation.checkBoxLabel));
    // Compares with the confirm button itself, so cancel and Escape both answer false. The box is
    // still alive here, as deletion on close waits for the event loop.
    QObject::connect(box, &QMessageBox::finished, box,
        [box, confirm, answered = std::move(answered)] { answered(box->clickedButton() == confirm); });
    // Must come before open(): the opener is taken from the focus at the moment the box is shown.
    returnFocusWhenClosed(box);
    box->open();
    return box;
}

} // namespace vellora
