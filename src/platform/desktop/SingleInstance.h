#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace vellora {

/// One window a session: the first launch owns the application's name on the session bus and
/// answers the freedesktop Application interface's Activate; a later launch finds the name
/// taken, asks the first to show its window, and ends. Without a session bus each launch runs
/// alone. Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Role { first, later, alone };

    /// Claims `applicationId` ("app.vellora.sync") on the session bus.
    explicit SingleInstance(const QString& applicationId, QObject* parent = nullptr);

    Role role() const { return m_role; }
    /// For a later launch: asks the first to show its window; whether it answered.
    bool activateFirst() const;

    /// The object path the freedesktop specification derives from an application id.
    static QString objectPathOf(const QString& applicationId);

signals:
    /// Another launch asked for the window.
    void activated();

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

private:
    QString m_applicationId;
    Role m_role = Role::alone;
};

} // namespace vellora
