#pragma once

#include "config/DestinationProfile.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vellora {

class ActivityIndicator;

/// The sheet that adds a remote location: a form whose profile and one-time password go to
/// `onConnect`, which pairs, saves and selects it. Closes on success; shows the error in red
/// otherwise. The password lives only in its field and that one call, emptied after each try.
class RemoteLocationSetupView : public QDialog {
    Q_OBJECT

public:
    using ConnectAction = std::function<QCoro::Task<>(DestinationProfile profile, std::string password)>;

    /// `onStop` ends a pairing under way; the sheet then closes.
    RemoteLocationSetupView(ConnectAction onConnect, std::function<void()> onStop, QWidget* parent = nullptr);

    /// Escape and the window's close button do nothing while pairing runs: a pairing that went
    /// on unseen could still switch the destination. Cancel stops it instead.
    void reject() override;

    /// The port of `text`: trimmed, a decimal integer with an optional sign, from 1 to 65535.
    static std::optional<std::int64_t> parsedPort(const QString& text);

    bool canConnect() const;
    void connectLocation();
    bool isConnecting() const { return m_isConnecting; }

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* hostField() const { return m_host; }
    QLineEdit* userField() const { return m_user; }
    QLineEdit* folderField() const { return m_folder; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* passwordField() const { return m_password; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QCoro::Task<> attempt(DestinationProfile profile, std::string password);
    void showConnecting(bool connecting);
    void updateConnectButton();

    void cancel();

    ConnectAction m_onConnect;
    std::function<void()> m_onStop;
    bool m_isConnecting = false;
    bool m_isStopping = false;
    QWidget* m_form;
    QLineEdit* m_name;
    QLineEdit* m_host;
    QLineEdit* m_user;
    QLineEdit* m_folder;
    QLineEdit* m_port;
    QLineEdit* m_password;
    QLabel* m_error;
    ActivityIndicator* m_activity;
    QLabel* m_activityText;
    QPushButton* m_cancel;
    QPushButton* m_connect;
};

} // namespace vellora
