/*
 * Collects the details of a remote rsync location, checks them as they are typed and hands them to
 * a callback that does the pairing. connectLocation builds the profile and locks the form, then
 * attempt awaits the callback and closes the dialog or shows the error. m_isConnecting keeps a
 * second attempt from starting and reject from closing the dialog. m_isStopping records that the
 * user cancelled, so that the failure that follows closes the dialog instead of being shown.
 */
#include "RemoteLocationSetupView.h"

#include "ActivityIndicator.h"
#include "AppDesign.h"
#include "PlainText.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace vellora {

namespace {
QLabel* secondaryLabel(const QString& text, AppDesign::TextStyle style)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(AppDesign::font(style));
    AppDesign::showAsSecondary(label);
    return label;
}

std::string trimmed(const QLineEdit* field)
{
    return field->text().trimmed().toStdString();
}
} // namespace

RemoteLocationSetupView::RemoteLocationSetupView(ConnectAction onConnect, std::function<void()> onStop, QWidget* parent)
    : QDialog(parent)
    , m_onConnect(std::move(onConnect))
    , m_onStop(std::move(onStop))
    , m_form(new QWidget)
    , m_name(new QLineEdit)
    , m_host(new QLineEdit)
    , m_user(new QLineEdit)
    , m_folder(new QLineEdit)
    , m_port(new QLineEdit(QStringLiteral("22")))
    , m_password(new QLineEdit)
    , m_error(new QLabel)
    , m_activity(new ActivityIndicator)
    , m_activityText(secondaryLabel(tr("Pairing and checking remote rsync\u2026"), AppDesign::TextStyle::callout))
    , m_cancel(new QPushButton(tr("Cancel")))
    , m_connect(new QPushButton(tr("Connect")))
{
    setWindowTitle(tr("Add Remote Location"));
    setFixedWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(22);

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    auto* title = new QLabel(tr("Add Remote Location"));
    QFont titleFont = AppDesign::font(AppDesign::TextStyle::title2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addWidget(secondaryLabel(tr("Connect once with an SSH password. Vellora Sync installs its public key and "
                                        "uses key-based login afterward."),
        AppDesign::TextStyle::body));
    column->addLayout(header);

    auto* grid = new QGridLayout(m_form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(13);
    const struct {
        const char* label;
        QLineEdit* field;
        const char* placeholder;
    } rows[] = {
        {"Name", m_name, "Home Music Server"},
        {"Hostname or IP", m_host, "music-server.local"},
        {"Username", m_user, "music"},
        {"Remote folder", m_folder, "/srv/music/"},
        {"SSH port", m_port, "22"},
        {"SSH password", m_password, "Only required for first pairing"},
    };
    int row = 0;
    for (const auto& [label, field, placeholder] : rows) {
        auto* name = secondaryLabel(tr(label), AppDesign::TextStyle::body);
        name->setWordWrap(false);
        name->setFixedWidth(120);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        name->setBuddy(field);
        field->setPlaceholderText(tr(placeholder));
        field->setAccessibleName(tr(label));
        grid->addWidget(name, row, 0);
        grid->addWidget(field, row, 1, Qt::AlignLeft);
        field->setMinimumWidth(field == m_port ? 90 : 340);
        // Any edit checks the whole form again. The port's initial "22" was set before this
        // connection existed, so it triggers no check.
        connect(field, &QLineEdit::textChanged, this, &RemoteLocationSetupView::updateConnectButton);
        ++row;
    }
    m_port->setFixedWidth(90);
    m_password->setEchoMode(QLineEdit::Password);
    column->addWidget(m_form);

    column->addWidget(secondaryLabel(tr("The password is used only during pairing and is never saved. Existing paired "
                                        "locations can be added with the password field empty."),
        AppDesign::TextStyle::caption));

    m_error->setWordWrap(true);
    showAsPlainText(m_error);
    m_error->setFont(AppDesign::font(AppDesign::TextStyle::callout));
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, AppDesign::failure(red));
    m_error->setPalette(red);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_activity);
    buttons->addWidget(m_activityText);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_connect);
    column->addLayout(buttons);
    // Return presses Connect from any field, provided the button is enabled.
    m_connect->setDefault(true);
    m_connect->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &RemoteLocationSetupView::cancel);
    connect(m_connect, &QPushButton::clicked, this, &RemoteLocationSetupView::connectLocation);
    // Sets up the idle state: the activity is hidden, and Connect is disabled because the name,
    // host, user and folder are still empty.
    showConnecting(false);
}

std::optional<std::int64_t> RemoteLocationSetupView::parsedPort(const QString& text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // Skips one sign. A lone "+" or "-" is then refused below, as no digits follow it.
    const qsizetype digitsFrom = value.front() == u'+' || value.front() == u'-' ? 1 : 0;
    if (digitsFrom == value.size())
        return std::nullopt;
    // Lets through the digits 0 to 9 and nothing else, so "2 2", "0x16" and digits of other
    // scripts are refused before the conversion.
    for (qsizetype index = digitsFrom; index < value.size(); ++index)
        if (value[index] < u'0' || value[index] > u'9')
            return std::nullopt;
    bool fits = false;
    const qlonglong port = value.toLongLong(&fits, 10);
    // `fits` is false when the number overflows 64 bits. "+22" gives 22, while "-22" passes the
    // digit check and is refused here, as are "0" and "65536".
    if (!fits || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// The folder has to be an absolute path. The password is left out on purpose: a location that is
// already paired can be added without one.
bool RemoteLocationSetupView::canConnect() const
{
    return !trimmed(m_name).empty() && !trimmed(m_host).empty() && !trimmed(m_user).empty()
        && trimmed(m_folder).starts_with('/') && parsedPort(m_port->text()).has_value();
}

void RemoteLocationSetupView::updateConnectButton()
{
    m_connect->setEnabled(!m_isConnecting && canConnect());
}

void RemoteLocationSetupView::showConnecting(bool connecting)
{
    m_isConnecting = connecting;
    m_form->setEnabled(!connecting);
    m_activity->setVisible(connecting);
    m_activityText->setVisible(connecting);
    updateConnectButton();
}

void RemoteLocationSetupView::connectLocation()
{
    // Parsed again rather than taken from the button's state, because this method is public and
    // the profile needs the number anyway.
    const auto port = parsedPort(m_port->text());
    if (!port || m_isConnecting)
        return;
    std::string folder = trimmed(m_folder);
    // Both "/srv/music" and "/srv/music/" end up as "/srv/music/", and a plain "/" stays as it is.
    if (!folder.ends_with('/'))
        folder += '/';
    // Each attempt generates a new id, so a retry after a failure does not reuse the earlier one.
    DestinationProfile profile{.id = Uuid::generate(),
        .name = trimmed(m_name),
        .kind = DestinationKind::remote,
        .user = trimmed(m_user),
        .host = trimmed(m_host),
        .port = *port,
        .path = folder};
    // Has to precede attempt, which runs at once up to its first suspension and may even finish
    // there. Called afterwards, this would lock the form again with nothing left to unlock it.
    showConnecting(true);
    m_error->clear();
    m_error->hide();
    // Unlike the other fields the password is not trimmed, as spaces may be part of it.
    attempt(std::move(profile), m_password->text().toStdString());
}

QCoro::Task<> RemoteLocationSetupView::attempt(DestinationProfile profile, std::string password)
{
    const QPointer<RemoteLocationSetupView> self(this);
    std::optional<std::string> failure;
    try {
        // Named first: GCC 12 mishandles temporaries inside a co_await expression.
        QCoro::Task<> pairing = m_onConnect(std::move(profile), std::move(password));
        co_await std::move(pairing);
    } catch (const std::exception& error) {
        // Copies the message, because the exception may be gone once the handler ends.
        failure = error.what();
    }
    // Nothing of the dialog may be used past this point if it was destroyed during the pairing.
    if (!self)
        co_return;
    // Emptied after success and failure alike. The flag is still set at this moment, so the edit
    // signal this sends cannot enable Connect.
    m_password->clear();
    // Cleared before the dialog closes, so that code reacting to its closing already sees
    // isConnecting as false.
    m_isConnecting = false;
    // Success is tested before m_isStopping: a pairing that completes although Cancel was pressed
    // still counts as accepted.
    if (!failure) {
        accept();
        co_return;
    }
    if (m_isStopping) {
        QDialog::reject();
        co_return;
    }
    m_error->setText(QString::fromStdString(*failure));
    m_error->show();
    // Unlocks the form for another try with the other fields as they were.
    showConnecting(false);
}

void RemoteLocationSetupView::reject()
{
    if (!m_isConnecting)
        QDialog::reject();
}

// When idle this closes the dialog. During a pairing it just asks for a stop, and the dialog stays
// open until the pairing task ends and attempt closes it.
void RemoteLocationSetupView::cancel()
{
    if (!m_isConnecting) {
        QDialog::reject();
        return;
    }
    // Set before m_onStop is called, since the stop may make the pairing fail at once and attempt
    // reads the flag then.
    m_isStopping = true;
    // Keeps a second click from asking for the stop again. The button is not enabled again, as the
    // dialog closes whichever way the pairing ends.
    m_cancel->setEnabled(false);
    m_onStop();
}

} // namespace vellora
