#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace vellora {

/// What a rail button draws: a large symbol, in the accent colour when the button can be used
/// or its operation runs, dimmed otherwise.
struct AppRailSymbol {
    QString systemName;
    bool isEnabled = false;
    bool isActive = false;

    QColor colour(const QPalette& palette) const;
};

/// The press feedback of rail buttons: the symbol shrinks and fades while pressed.
struct AppRailButtonStyle {
    static constexpr double pressedScale = 0.94;
    static constexpr double pressedOpacity = 0.78;
    static constexpr int animationMilliseconds = 80;
};

/// A rail button: its whole 72 × 54 frame takes clicks; it has no chrome of its own.
class AppRailButton : public QAbstractButton {
    Q_OBJECT

public:
    AppRailButton(QString symbolName, const QString& toolTip, QWidget* parent = nullptr);

    /// The operation behind the button is running; its symbol then stays highlighted.
    void setActive(bool active);
    AppRailSymbol symbol() const { return {m_symbolName, isEnabled(), m_isActive}; }
    /// 1 at rest, AppRailButtonStyle::pressedScale when fully pressed.
    double pressScale() const { return m_scale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    bool m_isActive = false;
    double m_scale = 1.0;
    QVariantAnimation* m_press = nullptr;
};

} // namespace vellora
