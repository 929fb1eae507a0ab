/*
 * Wraps Fusion and adds a focus ring on top of what it draws for some controls.
 */
#include "AppStyle.h"

#include "AppDesign.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

namespace vellora {

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void AppStyle::install(bool dark)
{
    // The application takes ownership of the style.
    QApplication::setStyle(new AppStyle);
    QApplication::setPalette(AppDesign::palette(dark));
}

void AppStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // Fusion draws first; a ring drawn before it would be painted over.
    QProxyStyle::drawControl(element, option, painter, widget);
    const bool focusedByKeyboard
        = option->state.testFlag(State_HasFocus) && option->state.testFlag(State_KeyboardFocusChange);
    // Lists and trees say they have the focus by their frame, which Fusion draws alike either way.
    const bool ringed
        = element == CE_PushButton || (element == CE_ShapedFrame && qobject_cast<const QAbstractItemView*>(widget));
    // State_KeyboardFocusChange is set once focus has moved by keyboard, so a plain mouse click
    // brings up no ring.
    if (ringed && focusedByKeyboard)
        AppDesign::drawFocusRing(*painter, option->rect, option->palette);
}

} // namespace vellora
