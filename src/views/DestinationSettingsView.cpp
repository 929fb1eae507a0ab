/*
 * Shows a destination's settings and applies each change at once, so there is nothing to confirm
 * on closing. The kept days and the verification runs go to the model, and showPolicies then reads
 * them back to bring ticks, enabled states and sentences in line with it. The schedule instead
 * goes through an external command: applySchedule starts it, locks the combo box meanwhile and
 * moves m_shownSchedule only when the command succeeds. In the model, zero days or zero runs means
 * the feature is off, which the window shows as an unticked box.
 */
#include "DestinationSettingsView.h"

#include "AppDesign.h"
#include "PlainText.h"
#include "config/DestinationTitle.h"
#include "engine/KeptVersions.h"
#include "model/SyncViewModel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

namespace vellora {

namespace {

/// The schedule's choices, as the command takes them.
const std::vector<std::pair<const char*, QStringList>>& scheduleChoices()
{
    // The order is fixed by choiceOf, which returns positions in this list. The second member
    // holds the words that follow "schedule" on the command line.
    static const std::vector<std::pair<const char*, QStringList>> choices{
        {QT_TRANSLATE_NOOP("DestinationSettingsView", "Off"), {QStringLiteral("off")}},
        {QT_TRANSLATE_NOOP("DestinationSettingsView", "Daily"), {QStringLiteral("daily")}},
        {QT_TRANSLATE_NOOP("DestinationSettingsView", "Weekly"), {QStringLiteral("weekly")}},
        {QT_TRANSLATE_NOOP("DestinationSettingsView", "When the drive is connected, at most once a day"),
            {QStringLiteral("on-connect"), QStringLiteral("daily")}},
    };
    return choices;
}

// Gives the position in scheduleChoices() for a schedule. onConnect leaves the switch and gets 3,
// the last entry; a new kind needs a change in both functions.
int choiceOf(const SyncSchedule& schedule)
{
    switch (schedule.kind) {
    case SyncSchedule::Kind::off:
        return 0;
    case SyncSchedule::Kind::daily:
        return 1;
    case SyncSchedule::Kind::weekly:
        return 2;
    case SyncSchedule::Kind::onConnect:
        break;
    }
    return 3;
}

QLabel* sentence()
{
    auto* label = new QLabel;
    showAsPlainText(label);
    label->setWordWrap(true);
    AppDesign::showAsSecondary(label);
    return label;
}

} // namespace

// The model is kept by reference and must outlive the dialog. The schedule is only read here to
// fill in the first state; later changes are tracked in m_shownSchedule.
DestinationSettingsView::DestinationSettingsView(
    SyncViewModel& model, SyncSchedule schedule, std::optional<std::filesystem::path> scheduleCommand, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_scheduleCommand(std::move(scheduleCommand))
    , m_keeps(new QCheckBox(tr("&Keep deleted and replaced files for")))
    , m_days(new QSpinBox)
    , m_versionsPolicy(sentence())
    , m_scrubs(new QCheckBox(tr("&Verify every copy by content once in")))
    , m_runs(new QSpinBox)
    , m_scrubPolicy(sentence())
    , m_schedule(new QComboBox)
    , m_scheduleStatus(sentence())
{
    const QString destination = QString::fromStdString(destinationTitle(model.configuration().destination));
    setWindowTitle(tr("Settings for %1").arg(destination));
    setMinimumWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(10);
    auto* title = new QLabel(tr("Settings for %1").arg(destination));
    showAsPlainText(title);
    title->setFont(AppDesign::font(AppDesign::TextStyle::headline));
    column->addWidget(title);

    const auto row = [](QWidget* first, QWidget* second, const QString& unit) {
        auto* line = new QHBoxLayout;
        line->addWidget(first);
        line->addWidget(second);
        line->addWidget(new QLabel(unit));
        line->addStretch();
        return line;
    };
    const std::int64_t days = model.keptVersionDays();
    m_keeps->setChecked(days != 0);
    m_days->setRange(static_cast<int>(KeptVersions::fewestDays), static_cast<int>(KeptVersions::mostDays));
    // While keeping is off the model says 0, so the box is filled with the default days and a tick
    // has a usable number to apply.
    m_days->setValue(static_cast<int>(days == 0 ? KeptVersions::defaultDays : days));
    m_days->setAccessibleName(tr("Days deleted and replaced files are kept"));
    column->addLayout(row(m_keeps, m_days, tr("days")));
    column->addWidget(m_versionsPolicy);

    const std::int64_t runs = model.scrubRuns();
    m_scrubs->setChecked(runs != 0);
    // The range must be set before the value: a spin box starts with 0 to 99 and would cut a
    // stored 120 down to 99.
    m_runs->setRange(1, 1000);
    m_runs->setValue(static_cast<int>(runs == 0 ? 30 : runs));
    m_runs->setAccessibleName(tr("Synchronizations in which every copy is verified once"));
    column->addLayout(row(m_scrubs, m_runs, tr("synchronizations")));
    column->addWidget(m_scrubPolicy);

    auto* scheduleRow = new QHBoxLayout;
    auto* scheduleLabel = new QLabel(tr("&Synchronize on its own:"));
    scheduleLabel->setBuddy(m_schedule);
    // Each item carries its command arguments as data, which applySchedule reads back by index.
    for (const auto& [text, arguments] : scheduleChoices())
        m_schedule->addItem(tr(text), arguments);
    m_shownSchedule = choiceOf(schedule);
    m_schedule->setCurrentIndex(m_shownSchedule);
    // Without a command the current schedule is still shown but cannot be changed.
    m_schedule->setEnabled(m_scheduleCommand.has_value());
    scheduleRow->addWidget(scheduleLabel);
    scheduleRow->addWidget(m_schedule, 1);
    column->addLayout(scheduleRow);
    m_scheduleStatus->setObjectName(QStringLiteral("scheduleStatus"));
    m_scheduleStatus->setText(
        QString::fromStdString(schedule.description().value_or("Synchronizations run only when you start them.")));
    column->addWidget(m_scheduleStatus);

    auto* massDeletion = sentence();
    massDeletion->setText(tr("A synchronization that would delete most of the destination's files asks again first, "
                             "with Cancel as its default."));
    column->addWidget(massDeletion);

    auto* buttons = new QDialogButtonBox;
    // Done has the reject role, so it closes the dialog the same way as Escape; both leave the
    // changes already applied in place.
    buttons->addButton(tr("Done"), QDialogButtonBox::RejectRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addSpacing(6);
    column->addWidget(buttons);

    // Connected only after the controls are filled, so that filling them does not write to the
    // model. The spin boxes report on editingFinished, which applies a typed number once and not
    // at each digit.
    connect(m_keeps, &QCheckBox::toggled, this, &DestinationSettingsView::applyVersions);
    connect(m_days, &QSpinBox::editingFinished, this, &DestinationSettingsView::applyVersions);
    connect(m_scrubs, &QCheckBox::toggled, this, &DestinationSettingsView::applyScrub);
    connect(m_runs, &QSpinBox::editingFinished, this, &DestinationSettingsView::applyScrub);
    // activated comes from the user's choice only, so the setCurrentIndex calls in applySchedule
    // do not start the command again.
    connect(m_schedule, &QComboBox::activated, this, &DestinationSettingsView::applySchedule);
    showPolicies();
}

void DestinationSettingsView::applyVersions()
{
    // Unticked stores 0 whatever the spin box holds; ticked with 30 in it stores 30.
    m_model.setKeptVersionDays(m_keeps->isChecked() ? m_days->value() : 0);
    showPolicies();
}

void DestinationSettingsView::applyScrub()
{
    m_model.setScrubRuns(m_scrubs->isChecked() ? m_runs->value() : 0);
    showPolicies();
}

void DestinationSettingsView::showPolicies()
{
    // Read back from the model: a refused change shows what still holds.
    const std::int64_t days = m_model.keptVersionDays();
    // Changing the tick here fires toggled and so applyVersions once more. If the model refused a
    // tick and still says 0, the box is cleared, 0 is written again, and the nested call finds box
    // and model in agreement and ends.
    m_keeps->setChecked(days != 0);
    m_days->setEnabled(days != 0);
    m_versionsPolicy->setText(QString::fromStdString(m_model.keptVersionsPolicy()));
    const std::int64_t runs = m_model.scrubRuns();
    m_scrubs->setChecked(runs != 0);
    m_runs->setEnabled(runs != 0);
    m_scrubPolicy->setText(QString::fromStdString(m_model.scrubPolicy()));
}

void DestinationSettingsView::applySchedule()
{
    // Leaves when a command is still running, when there is none to run, or when the user picked
    // the entry that already holds.
    if (m_scheduling || !m_scheduleCommand || m_schedule->currentIndex() == m_shownSchedule)
        return;
    // Kept for the callback, which must record the choice that was sent to the command.
    const int wanted = m_schedule->currentIndex();
    m_schedule->setEnabled(false);
    m_scheduleStatus->setText(tr("Setting the schedule\u2026"));
    m_scheduling = new QProcess(this);
    // Errors and normal output arrive in one stream, so whichever the command prints reaches the
    // status line.
    m_scheduling->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_scheduling, &QProcess::finished, this, [this, wanted](int exitCode, QProcess::ExitStatus status) {
        const QString said = QString::fromUtf8(m_scheduling->readAll()).trimmed();
        const bool set = status == QProcess::NormalExit && exitCode == 0;
        if (set)
            m_shownSchedule = wanted;
        // After a failure m_shownSchedule is unchanged, and this puts the combo box back to the
        // schedule in force.
        m_schedule->setCurrentIndex(m_shownSchedule);
        m_scheduleStatus->setText(said.isEmpty() ? tr("The schedule could not be set.") : said);
        // The process is still emitting its signal, so it must not be deleted directly. Clearing
        // the pointer lets applySchedule run again and makes isSettingSchedule() false.
        m_scheduling->deleteLater();
        m_scheduling = nullptr;
        m_schedule->setEnabled(true);
    });
    connect(m_scheduling, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A command that crashes also emits finished, which does the clean-up; only one that never
        // started emits no finished and has to be handled here.
        if (error != QProcess::FailedToStart)
            return;
        m_schedule->setCurrentIndex(m_shownSchedule);
        m_scheduleStatus->setText(tr("vellora-sync-cli could not be started to set the schedule."));
        m_scheduling->deleteLater();
        m_scheduling = nullptr;
        m_schedule->setEnabled(true);
    });
    QStringList arguments{QStringLiteral("schedule")};
    // The last choice, for example, runs the command with "schedule on-connect daily".
    arguments += m_schedule->itemData(wanted).toStringList();
    // Returns without waiting for the result, so the window stays responsive; both handlers are
    // connected by now and miss no early failure.
    m_scheduling->start(QString::fromStdString(m_scheduleCommand->string()), arguments);
}

} // namespace vellora
