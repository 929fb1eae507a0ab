// What the window shows follows the model: each change of a field redraws what shows it.
#include "ContentView.h"
#include "config/DestinationTitle.h"
#include "config/PathComponents.h"
#include "config/SyncSchedule.h"
#include "platform/desktop/DesktopNotifier.h"
#include "sync/SyncHistoryText.h"
#include "views/ActivityIndicator.h"
#include "views/AppDesign.h"
#include "views/AppRailButton.h"
#include "views/AppThinProgressBar.h"
#include "views/ElidedLabel.h"
#include "views/LinkButton.h"
#include "views/PlainText.h"
#include "views/SummaryRowsView.h"
#include "views/SyncProgressView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace vellora {

namespace {

using Field = SyncViewModel::Field;

// Changes the text colour alone: the widget's current palette is copied and put back with
// WindowText replaced, so its other colours stay.
void colourText(QWidget* widget, const QColor& colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

QString shownPath(const std::string& path)
{
    return QString::fromStdString(folderAsWritten(path));
}

} // namespace

// Takes one changed field, runs the work tied to that field, then redraws the rest of the window
// without asking which parts depend on it. The render methods called at the end therefore run
// often and must stay cheap and give the same result when repeated. Costly work, such as listing a
// preview, belongs behind a test of the field.
void ContentView::render(SyncViewModel::Field field)
{
    // Progress lines change nothing outside the sheet, so the rest of the window is not redrawn
    // for them.
    if (field == Field::progressLines) {
        renderProgressSheet();
        return;
    }
    // The configuration field covers more than the destination, so the id is compared with the
    // last one handled. A change of the source folder alone, for example, asks for no new status.
    if (field == Field::configuration && m_model->configuration().destination.id != m_refreshedDestination) {
        // A new destination: its status is asked for again, and the last request is dropped.
        // Asked once the change is complete: the model resets the status after announcing the
        // destination, which would make an answer to a request started here stale.
        m_refreshedDestination = m_model->configuration().destination.id;
        // Until the window has appeared the new id is only recorded and nothing is requested here.
        // With this object as the context, the queued call is dropped if the window is destroyed
        // first.
        if (m_hasAppeared)
            QMetaObject::invokeMethod(
                this, [this] { m_model->refreshRemoteRsyncStatus(); }, Qt::QueuedConnection);
    }
    // The same comparison for the source: the path is recorded on each change, and the index on
    // disk is looked up again only for a path that differs.
    if (field == Field::configuration && m_model->configuration().sourcePath != m_indexedSource) {
        m_indexedSource = m_model->configuration().sourcePath;
        if (m_hasAppeared)
            m_model->refreshSourceIndexOnDisk();
    }
    // The popover is handed its list of profiles when it is built, so an open one is closed and
    // built anew when the volumes change. A closed one is not opened by this.
    if (field == Field::localVolumeRevision && m_popover) {
        m_popover->close();
        showDestinationPicker();
    }
    if (field == Field::showSyncConfirmation)
        presentSyncConfirmation();
    // These fields mark the start or end of a run, or the end of a check. The content is rendered
    // before renderProgressSheet below, which reads the m_sheetRun set there.
    if (field == Field::isChecking || field == Field::isSyncing || field == Field::isIndexingSource
        || field == Field::isVerifyingContents || field == Field::isRestoringSources || field == Field::hasChecked)
        renderProgressContent();
    renderRails();
    renderColumns();
    renderOutcome();
    renderPreview();
    renderSync();
    renderStatusLines();
    renderProgressSheet();
}

// Set from the terminal, so read again every minute rather than watched.
void ContentView::renderSchedule()
{
    const auto description = SyncScheduleUnits::standard().read().description();
    m_scheduleNote->setVisible(description.has_value());
    if (description)
        m_scheduleNote->setText(
            QString::fromStdString(*description + " \u00B7 change it with vellora-sync-cli schedule"));
}

// Someone who turned to another window while a run went on learns how it ended.
void ContentView::notifyOutcomeWhenAway()
{
    // The active window is null when another application has the focus. This window or its
    // progress sheet being active means the outcome is already in view.
    const auto& outcome = m_model->outcome();
    const QWidget* active = QApplication::activeWindow();
    // A run the user stopped needs no word.
    if (!outcome || outcome->kind == FlowOutcome::Kind::stopped
        || (active && (active == window() || active == m_progressSheet)))
        return;
    // Only a full completion has normal urgency; a run that completed with something left is as
    // critical as a failed one.
    DesktopNotifier::notify(
        QString::fromStdString(outcome->titleNaming(destinationTitle(m_model->configuration().destination))),
        QString::fromStdString(outcome->detail),
        outcome->kind == FlowOutcome::Kind::completed ? DesktopNotifier::Urgency::normal
                                                      : DesktopNotifier::Urgency::critical);
}

// Enables each control from the model's state. Those that would change what a run works on are off
// while the model is busy; the others follow the model's own answer on whether their run may
// start.
void ContentView::renderRails()
{
    const SyncViewModel& model = *m_model;
    m_sourceRail->setEnabled(!model.isBusy());
    m_indexRail->setEnabled(model.canCreateSourceIndex());
    m_indexRail->setActive(model.isIndexingSource());
    m_destinationRail->setEnabled(!model.isBusy());
    // The default destination stands for none chosen yet, so there is nothing to recover from,
    // configure or verify, and these three controls stay hidden.
    m_recover->setVisible(model.configuration().destination != DestinationProfile::defaultDestination());
    m_recover->setEnabled(!model.isBusy());
    // isVisibleTo tells whether the button would show if this window did. isVisible would be false
    // as long as the window itself is hidden, and would hide the dependent buttons with it.
    m_destinationSettings->setVisible(m_recover->isVisibleTo(this));
    m_destinationSettings->setEnabled(!model.isBusy());
    m_verifyContents->setVisible(m_recover->isVisibleTo(this));
    m_verifyContents->setEnabled(model.canCheck());
    m_restoreSources->setVisible(!model.damagedSourcesKept().empty());
    m_restoreSources->setEnabled(!model.isBusy());
    m_checkRail->setEnabled(model.canCheck());
    m_checkRail->setActive(model.isChecking());
    m_syncRail->setEnabled(model.canStartSynchronization());
    m_syncRail->setActive(model.isSyncing());
}

// Fills the source and destination columns. An empty source path swaps the path label for the
// hint, and an optional text without a value hides its label and clears the text, so nothing of an
// earlier destination is left behind.
void ContentView::renderColumns()
{
    const SyncConfiguration& configuration = m_model->configuration();
    m_sourcePath->setFullText(shownPath(configuration.sourcePath));
    m_sourcePath->setVisible(!configuration.sourcePath.empty());
    m_sourceHint->setVisible(configuration.sourcePath.empty());
    m_indexStatus->setFullText(QString::fromStdString(m_model->sourceIndexStatusText()));
    showFailure(m_indexFailure, m_indexFailureText, m_model->rowFailures().libraryIndex);
    m_destinationTitle->setText(QString::fromStdString(destinationTitle(configuration.destination)));
    const auto fileSystem = m_model->destinationFileSystemText();
    m_destinationFileSystem->setVisible(fileSystem.has_value());
    m_destinationFileSystem->setText(fileSystem ? QString::fromStdString(*fileSystem) : QString());
    m_destinationLocation->setFullText(shownPath(configuration.destination.locationDescription()));
    // The history and the contents line below both come from destinationHistory and are worded
    // relative to the current time, so they are made anew at each render.
    const auto history
        = syncHistoryText(m_model->destinationHistory(), secondsSinceEpoch(), SummaryRowsView::localeCount);
    m_destinationHistory->setVisible(history.has_value());
    m_destinationHistory->setFullText(history ? QString::fromStdString(*history) : QString());
    const auto contents
        = contentsVerifiedText(m_model->destinationHistory(), secondsSinceEpoch(), SummaryRowsView::localeCount);
    m_destinationContents->setVisible(contents.has_value());
    m_destinationContents->setFullText(contents ? QString::fromStdString(*contents) : QString());
}

// Picks one state for the preview area and shows only what belongs to it. The tests run in order
// of precedence: a running check hides an older error, and an error hides an older preview.
// hasChecked is tested before hasChanges, so that a preview with no changes is called up to date
// only after a check has really ended.
void ContentView::renderPreview()
{
    const SyncViewModel& model = *m_model;
    enum class State { checking, failed, ready, upToDate, summary };
    State state = State::summary;
    if (model.isChecking())
        state = State::checking;
    // The index's own failure shows under its row instead.
    else if (model.errorMessage() && model.syncPhase() == SyncOperationPhase::idle
        && model.errorMessage() != model.rowFailures().libraryIndex)
        state = State::failed;
    else if (!model.hasChecked())
        state = State::ready;
    else if (!model.preview().hasChanges())
        state = State::upToDate;
    m_checking->setVisible(state == State::checking);
    m_previewError->setVisible(state == State::failed);
    m_ready->setVisible(state == State::ready);
    // Both halves are needed: with a library chosen but the default destination still in place,
    // the text goes on asking for the choice.
    const bool chosen = !model.configuration().sourcePath.empty()
        && model.configuration().destination != DestinationProfile::defaultDestination();
    m_ready->setText(chosen ? tr("Ready to check for changes")
                            : tr("Choose the music library and a destination, then check for changes"));
    m_upToDate->setVisible(state == State::upToDate);
    m_previewSummary->setVisible(state == State::summary);
    // The comparison relies on the order of the SyncOperationPhase values: completed and those
    // after it count as a run that has ended, which makes the summary one from before that run.
    m_previewBefore->setVisible(state == State::summary && model.syncPhase() >= SyncOperationPhase::completed);
    // Offered only while the question is what the row says, not for every later failure.
    const auto relocation = state == State::failed ? model.driveRelocation() : std::nullopt;
    // The relocation can stay known while the error on show has become a different one. Comparing
    // the texts ties the button to its own question: if the row now reports another failure, the
    // button is hidden.
    m_followDrive->setVisible(relocation && model.errorMessage() == relocation->question());
    if (state == State::failed) {
        // The failed state is chosen only when errorMessage has a value, and the dereference
        // depends on that.
        m_previewErrorText->setText(QString::fromStdString(*model.errorMessage()));
        colourText(m_previewErrorText, AppDesign::failure(palette()));
    }
    if (state == State::summary) {
        std::string notice;
        // Deleting most of the destination is said where the counts are, not only when asked.
        if (model.massDeletion())
            notice = model.massDeletion()->warning();
        // Each further notice goes on its own line, with no line break before the first. A mass
        // deletion warning A followed by the notices B and C gives "A\nB\nC"; without the warning
        // the text starts at B.
        for (const std::string& line : previewNotices(model.lookAlikeNames(), model.onlineOnlyModifiedFileCount(),
                 SummaryRowsView::localeCount, static_cast<std::int64_t>(model.damagedSources().size())))
            notice += (notice.empty() ? "" : "\n") + line;
        // An empty notice is passed as no value rather than as an empty text.
        m_previewSummary->show(
            summaryRows(model.preview().summary(), std::nullopt, SummaryWording::preview, SummaryRowsView::localeCount,
                model.transferSize().bytesToWrite, model.keptVersionsNote(SummaryWording::preview)),
            notice.empty() ? std::nullopt : std::optional(notice));
    }
}

// Renders the synchronization column: counter, bar, failure, phase title and the summary of a
// completed run. Values the model does not have become a dash, an empty bar or a hidden label.
void ContentView::renderSync()
{
    const SyncViewModel& model = *m_model;
    const auto counter = model.syncProgressText();
    m_syncCounter->setText(counter ? QString::fromStdString(*counter) : QStringLiteral("\u2014"));
    // The dash too reads at 4.5:1; a lighter shade would not.
    colourText(m_syncCounter, AppDesign::secondary(palette()));
    // A failed run never shows as full: nothing was verified.
    const bool failed = model.syncPhase() == SyncOperationPhase::synchronizationFailed
        || model.syncPhase() == SyncOperationPhase::verificationFailed;
    // A run that failed at 0.8 shows 0.0, and so does a model with no progress to report.
    m_syncBar->setFraction(failed ? 0.0 : model.syncProgress().value_or(0.0));
    showFailure(m_syncFailure, m_syncFailureText, model.rowFailures().synchronization);
    const auto title = model.syncPhaseTitle();
    m_phaseTitle->setVisible(title.has_value());
    m_phaseTitle->setText(title ? QString::fromStdString(*title) : QString());
    const auto completed = model.completedSyncSummary();
    m_completedSummary->setVisible(completed.has_value());
    // The summary is filled only when there is one; otherwise the hidden view keeps its old rows.
    if (completed)
        m_completedSummary->show(
            summaryRows(*completed, model.completedLibraryIndexSummary(), SummaryWording::completed,
                SummaryRowsView::localeCount, std::nullopt, model.keptVersionsNote(SummaryWording::completed)));
}

// Shared by the index and synchronization rows. No failure hides the row and empties its label.
// The colour is set at each call, so it follows the window's current palette.
void ContentView::showFailure(QWidget* row, QLabel* label, const std::optional<std::string>& failure)
{
    row->setVisible(failure.has_value());
    label->setText(failure ? QString::fromStdString(*failure) : QString());
    colourText(label, AppDesign::failure(palette()));
}

// Shows the state of rsync on both sides. The local line is always filled, while the remote one is
// hidden when the model has no text for it. The colours are chosen again each time, so a line
// returns to the secondary colour once its problem is gone.
void ContentView::renderStatusLines()
{
    const SyncViewModel& model = *m_model;
    m_localStatus->setText(QString::fromStdString(model.localRsyncStatusText()));
    colourText(m_localStatus,
        model.localRsyncStatusIsProblem() ? AppDesign::failure(palette()) : AppDesign::secondary(palette()));
    const auto remote = model.remoteRsyncStatusText();
    m_remoteStatus->setVisible(remote.has_value());
    m_remoteStatus->setText(remote ? QString::fromStdString(*remote) : QString());
    m_remoteStatus->setToolTip(plainToolTip(QString::fromStdString(model.remoteRsyncStatusHelp())));
    colourText(m_remoteStatus,
        model.remoteRsyncStatusIsFailure() ? AppDesign::failure(palette()) : AppDesign::secondary(palette()));
}

// Brings the progress sheet in line with the model, including whether it is open. It runs for each
// progress line, so it touches only the heading, progress, failure and restore offer and leaves
// the list of files to renderProgressContent.
void ContentView::renderProgressSheet()
{
    const SyncViewModel& model = *m_model;
    const auto label = model.syncProgressText();
    // A fraction is passed only while synchronizing or verifying contents; other runs pass none,
    // even if the model still holds a value.
    m_progressView->show(QString::fromStdString(model.progressTitle()), model.isBusy(),
        model.isSyncing() || model.isVerifyingContents() ? model.syncProgress() : std::nullopt,
        label ? std::optional(QString::fromStdString(*label)) : std::nullopt);
    m_progressView->offerRestore(!model.isBusy() && !model.damagedSourcesKept().empty());
    const auto& outcome = model.outcome();
    // An outcome counts as a failure here only once the model is idle, so an earlier run's failure
    // does not show during the next one.
    const bool failed = !model.isBusy() && outcome
        && (outcome->kind == FlowOutcome::Kind::failed || outcome->kind == FlowOutcome::Kind::notStarted);
    // The flag is true when the sheet belongs to a check or a synchronization, and false for other
    // runs such as indexing or restoring.
    m_progressView->showFailure(
        failed ? std::optional(QString::fromStdString(outcome->detail)) : std::nullopt, m_sheetRun != SheetRun::other);
    // Acts only when the sheet and the model disagree, since this is called again and again while
    // the sheet is already open.
    if (model.showProgress() && !m_progressSheet->isVisible())
        m_progressSheet->open();
    else if (!model.showProgress() && m_progressSheet->isVisible())
        m_progressSheet->hide();
}

// Rebuilt only when a run starts or a check ends: a preview can list thousands of files.
void ContentView::renderProgressContent()
{
    // m_sheetRun is not reset when the model goes idle: none of these branches applies then, so it
    // still names the run that just ended. The test below depends on this to tell a finished check
    // from a finished synchronization.
    const SyncViewModel& model = *m_model;
    if (model.isChecking())
        m_sheetRun = SheetRun::check;
    else if (model.isSyncing())
        m_sheetRun = SheetRun::synchronization;
    else if (model.isBusy())
        m_sheetRun = SheetRun::other;
    // While a check runs isBusy is true, so no folders are passed and the former list goes. When
    // it ends with changes, m_sheetRun is still check and the folders are listed; after a
    // synchronization or a check without changes they are not.
    const bool checkFound
        = m_sheetRun == SheetRun::check && !model.isBusy() && model.hasChecked() && model.preview().hasChanges();
    m_progressView->showPreview(checkFound ? std::optional(previewFolders(model.preview())) : std::nullopt);
}

} // namespace vellora
