#pragma once

#include <QProxyStyle>

namespace vellora {

/// Fusion, with a focus ring on push buttons that keeps them apart from the default button,
/// which Fusion outlines in the same colour as a focused one, and on lists and trees.
class AppStyle : public QProxyStyle {
public:
    AppStyle();

    /// The style and the window's palette for a dark or a light desktop, for the whole application.
    static void install(bool dark);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
};

} // namespace vellora
