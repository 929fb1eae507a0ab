#pragma once

#include <QDBusMessage>
#include <QObject>

namespace vellora {

/// Follows the desktop's light or dark preference through the freedesktop settings portal
/// ("org.freedesktop.appearance" "color-scheme"), which GNOME, KDE and others provide. Without a
/// portal it reports no preference. Main thread only.
class ColorSchemeMonitor : public QObject {
    Q_OBJECT

public:
    enum class Scheme { noPreference, dark, light };
    Q_ENUM(Scheme)

    explicit ColorSchemeMonitor(QObject* parent = nullptr);

    Scheme scheme() const { return m_scheme; }

signals:
    void schemeChanged(vellora::ColorSchemeMonitor::Scheme scheme);

private slots:
    void settingChanged(const QDBusMessage& change);

private: // NOLINT(readability-redundant-access-specifiers): moc needs the slots section apart
    void apply(unsigned value);

    Scheme m_scheme = Scheme::noPreference;
};

} // namespace vellora
