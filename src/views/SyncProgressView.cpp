/*
 * Lays out a run's progress, log, preview and failure, and decides which of them are visible. The
 * owner pushes state in through show(), showPreview(), showFailure() and offerRestore(), while
 * clicks go out through the Actions callbacks. Two flags, m_hasPreview and m_hasFailure, combine
 * with the two toggle buttons in showLogOrPreview(), which picks what fills the lower part.
 * Colours derived from the palette are set again whenever it changes.
 */
#include "SyncProgressView.h"

#include "ActivityIndicator.h"
#include "AppDesign.h"
#include "AppThinProgressBar.h"
#include "PlainText.h"
#include "PreviewListView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <cmath>

namespace vellora {

// The widgets start without a parent; adding them and their layouts to the column makes this view
// their owner.
SyncProgressView::SyncProgressView(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_activity(new ActivityIndicator)
    , m_title(new QLabel)
    , m_stop(new QPushButton(tr("Stop")))
    , m_close(new QPushButton(tr("Close")))
    , m_restore(new QPushButton(tr("Restore from Destination\u2026")))
    , m_progressBlock(new QWidget)
    , m_progressLabel(new QLabel)
    , m_progressBar(new AppThinProgressBar)
    , m_log(new QTableView)
    , m_preview(new PreviewListView)
    , m_showOutput(new QPushButton(tr("Show rsync output")))
    , m_reason(new QLabel)
    , m_details(new QPushButton(tr("Details")))
    , m_tryAgain(new QPushButton(tr("Try Again")))
    , m_otherDestination(new QPushButton(tr("Choose Another Destination\u2026")))
    , m_filler(new QWidget)
    , m_actions(std::move(actions))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->addWidget(m_activity);
    m_title->setFont(AppDesign::font(AppDesign::TextStyle::headline));
    showAsPlainText(m_title);
    showAsPlainText(m_progressLabel);
    header->addWidget(m_title);
    header->addStretch();
    // Never the default: Return pressed out of habit must not end a run.
    m_stop->setAutoDefault(false);
    // Lets eventFilter() see Space before the button turns it into a click.
    m_stop->installEventFilter(this);
    m_showOutput->setCheckable(true);
    m_showOutput->hide();
    connect(m_showOutput, &QPushButton::toggled, this, &SyncProgressView::showLogOrPreview);
    header->addWidget(m_showOutput);
    // Return on it, focused, asks the restore's own question before anything is replaced.
    m_restore->hide();
    // No action is connected to it here; restoreButton() gives callers access to its click.
    header->addWidget(m_restore);
    header->addWidget(m_stop);
    header->addWidget(m_close);
    column->addLayout(header);
    // The callbacks are looked up at the click and called without a test for empty, so each one in
    // Actions must be set.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_actions.stop(); });
    connect(m_close, &QPushButton::clicked, this, [this] { m_actions.close(); });

    // Why it failed, said first; rsync's lines wait behind Details.
    m_reason->setObjectName(QStringLiteral("sheetFailure"));
    showAsPlainText(m_reason);
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_reason->setFont(AppDesign::font(AppDesign::TextStyle::body));
    m_reason->hide();
    column->addWidget(m_reason);
    auto* failureActions = new QHBoxLayout;
    m_details->setCheckable(true);
    m_details->hide();
    // Both toggles lead to the same method, which reads their checked state itself and so needs no
    // argument.
    connect(m_details, &QPushButton::toggled, this, &SyncProgressView::showLogOrPreview);
    m_tryAgain->hide();
    m_otherDestination->hide();
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_actions.tryAgain(); });
    connect(m_otherDestination, &QPushButton::clicked, this, [this] { m_actions.chooseAnotherDestination(); });
    failureActions->addWidget(m_details);
    failureActions->addStretch();
    failureActions->addWidget(m_otherDestination);
    failureActions->addWidget(m_tryAgain);
    column->addLayout(failureActions);

    auto* block = new QVBoxLayout(m_progressBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    m_progressLabel->setAlignment(Qt::AlignRight);
    m_progressLabel->setFont(AppDesign::font(AppDesign::TextStyle::caption, true));
    AppDesign::showAsSecondary(m_progressLabel);
    block->addWidget(m_progressLabel);
    block->addWidget(m_progressBar);
    column->addWidget(m_progressBlock);

    // Rows of one fixed height: the view lays out only what is in view, so a new batch costs
    // the same however long the log has grown.
    m_log->setFont(AppDesign::font(AppDesign::TextStyle::caption, true));
    m_log->horizontalHeader()->hide();
    m_log->horizontalHeader()->setStretchLastSection(true);
    m_log->verticalHeader()->hide();
    m_log->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Measured from the log's font, so the font must be set before this line. A font 13 pixels
    // high gives rows of 16.
    m_log->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_log->font()).height() + 3);
    m_log->setShowGrid(false);
    m_log->setWordWrap(false);
    m_log->setTextElideMode(Qt::ElideMiddle);
    m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_log->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setAccessibleName(tr("rsync output"));
    m_progressBar->setAccessibleName(tr("Progress"));
    // Tab leaves the log for the sheet's buttons instead of walking its lines.
    m_log->setTabKeyNavigation(false);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    colourLog();
    // Log, preview and filler have the same stretch, and showLogOrPreview() leaves one of the
    // three visible, which then takes all the spare height.
    column->addWidget(m_log, 1);
    column->addWidget(m_preview, 1);
    m_preview->hide();
    // Holds the room of a collapsed log, so the failure stays at the top.
    column->addWidget(m_filler, 1);
    m_filler->hide();
}

// Each call returns to the preview, even if the user had switched to the output. With nullopt the
// old folders stay in the hidden list, and m_hasPreview keeps it from showing.
void SyncProgressView::showPreview(const std::optional<std::vector<PreviewFolder>>& folders)
{
    m_hasPreview = folders.has_value();
    if (folders)
        m_preview->show(*folders);
    m_showOutput->setChecked(false);
    m_showOutput->setVisible(m_hasPreview);
    // Called directly because setChecked() emits toggled only when the state really changes; with
    // the toggle already off, nothing else would update the view.
    showLogOrPreview();
}

void SyncProgressView::offerRestore(bool offered)
{
    m_restore->setVisible(offered);
}

// May be called repeatedly with the same reason without closing Details that the user has opened.
// A new reason, or a change between failure and none, collapses them.
void SyncProgressView::showFailure(const std::optional<QString>& reason, bool offersTryAgain)
{
    // Compared before the flag and the text are overwritten below; afterwards nothing would ever
    // seem changed.
    const bool changed = m_hasFailure != reason.has_value() || (reason && m_reason->text() != *reason);
    m_hasFailure = reason.has_value();
    m_reason->setText(reason.value_or(QString()));
    m_reason->setVisible(m_hasFailure);
    m_details->setVisible(m_hasFailure);
    m_tryAgain->setVisible(m_hasFailure && offersTryAgain);
    m_otherDestination->setVisible(m_hasFailure && offersTryAgain);
    if (changed)
        m_details->setChecked(false);
    colourReason();
    showLogOrPreview();
}

// The one place that sets the visibility of preview, log and filler, to be called after any change
// to the flags or toggles. A preview wins unless the output is asked for. Otherwise the log shows,
// except after a failure with Details closed, when the filler takes its place.
void SyncProgressView::showLogOrPreview()
{
    const bool preview = m_hasPreview && !m_showOutput->isChecked();
    m_preview->setVisible(preview);
    m_log->setVisible(!preview && (!m_hasFailure || m_details->isChecked()));
    // isVisibleTo() tells whether the log would show once this view does; isVisible() would be
    // false for as long as the sheet is not on screen.
    m_filler->setVisible(!preview && !m_log->isVisibleTo(this));
}

// Starts from this view's palette, not the label's, so that a changed colour scheme reaches the
// label.
void SyncProgressView::colourReason()
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, AppDesign::failure(colours));
    m_reason->setPalette(colours);
}

void SyncProgressView::colourLog()
{
    // A style sheet draws the scroll bar itself, in the light style's colours unless told; set
    // first, as setting it lays the palette out again.
    QColor handle = palette().color(QPalette::WindowText);
    handle.setAlphaF(0.3F);
    // HexArgb keeps the handle's 30% opacity in the style sheet; the plain colour name would drop
    // it.
    m_log->setStyleSheet(
        QStringLiteral("QTableView { border: 2px solid transparent; border-radius: 8px; padding: 10px; }"
                       "QTableView:focus { border-color: palette(highlight); }"
                       "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(handle.name(QColor::HexArgb)));
    QPalette logColours = palette();
    logColours.setColor(QPalette::Text, AppDesign::secondary(logColours));
    // The text colour at 5% opacity tints the log slightly against its background, in a light or a
    // dark scheme.
    QColor fill = logColours.color(QPalette::WindowText);
    fill.setAlphaF(0.05F);
    logColours.setColor(QPalette::Base, fill);
    m_log->setPalette(logColours);
}

// Both methods set palettes on child widgets only, so they do not send this view another palette
// change.
void SyncProgressView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        colourLog();
        colourReason();
    }
}

// Turns Space on Stop into a question. Returning true keeps the press from the button, so no click
// follows on release and stop() is not called as well.
bool SyncProgressView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stop && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) {
            // A held key asks once; its repeats are swallowed too, or they would reach the button.
            if (!key->isAutoRepeat())
                m_actions.askToStop();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The table does not take ownership of the model, so the caller must keep it alive while it is
// shown.
void SyncProgressView::setLog(QAbstractItemModel* lines)
{
    m_log->setModel(lines);
    connect(lines, &QAbstractItemModel::rowsInserted, m_log, [this] { m_log->scrollToBottom(); });
    connect(lines, &QAbstractItemModel::modelReset, m_log, [this] {
        // A reset may leave the model empty, with no last line to scroll to.
        if (m_log->model()->rowCount() > 0)
            m_log->scrollToBottom();
    });
}

// Running without progress shows the activity indicator, running with progress the bar, and a
// finished run neither. Stop and Close swap with isRunning, so one of them is always offered. This
// overload hides QWidget::show().
void SyncProgressView::show(
    const QString& title, bool isRunning, std::optional<double> progress, const std::optional<QString>& progressLabel)
{
    m_title->setText(title);
    m_activity->setVisible(isRunning && !progress);
    m_stop->setVisible(isRunning);
    m_close->setVisible(!isRunning);
    m_progressBlock->setVisible(isRunning && progress.has_value());
    if (progress) {
        m_progressLabel->setText(progressText(*progress, progressLabel));
        m_progressBar->setFraction(*progress);
    }
}

QString SyncProgressView::progressText(double progress, const std::optional<QString>& progressLabel)
{
    if (progressLabel)
        return *progressLabel;
    // Truncated, not rounded, so a run that is almost done does not claim to be complete: 0.999
    // gives 99.9 and reads "99%".
    return QString::number(static_cast<long long>(std::trunc(progress * 100.0))) + QStringLiteral("%");
}

} // namespace vellora
