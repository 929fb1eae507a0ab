// The sheets and questions the window opens over itself, and the folder pickers.
#include "ContentView.h"
#include "views/AppRailButton.h"
#include "views/ConfirmationBox.h"
#include "views/DestinationPopover.h"
#include "views/RecoverDeletedFilesView.h"
#include "views/RemoteLocationSetupView.h"
#include "views/Sheet.h"
#include "views/SyncThirdPartyLicensesView.h"

#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>

namespace vellora {

// Hands the chosen folder to the model; a picker closed without a choice gives no value and
// changes nothing. The second argument tells the picker that this is not for a destination.
void ContentView::chooseSourceFolder()
{
    if (const auto folder = m_chooseFolder(tr("Choose Music Source Folder"), false))
        m_model->chooseSource(*folder);
}

void ContentView::chooseDestinationFolder()
{
    if (const auto folder = m_chooseFolder(tr("Choose Destination Folder"), true))
        m_model->chooseLocalDestination(*folder);
}

// Builds the popover from the model's present profiles each time, under the destination button. It
// holds no logic of its own for the choices: each one comes back here through a callback, which
// goes to the model or opens the matching picker, sheet or question. render calls this too, to
// replace an open popover when the volumes change.
void ContentView::showDestinationPicker()
{
    DestinationPopover::Actions actions{
        .select = [this](const DestinationProfile& profile) { m_model->selectDestination(profile); },
        .addRemoteLocation = [this] { presentRemoteLocationSetup(); },
        .chooseFolderOrDrive = [this] { chooseDestinationFolder(); },
        .removeCurrentRemoteLocation = [this] { presentRemoveConfirmation(); },
    };
    m_popover = new DestinationPopover(
        m_model->destinationMenuProfiles(), m_model->configuration().destination, actions, this);
    m_popover->adjustSize();
    // The button's lower left corner, (0, height) in its own coordinates, is turned into screen
    // coordinates for the move.
    m_popover->move(m_destinationRail->mapToGlobal(QPoint(0, m_destinationRail->height())));
    m_popover->show();
}

// Follows the model's showSyncConfirmation flag rather than a click: render calls it when that
// field changes. The change announced when the flag is cleared comes through here as well and ends
// at the first test, as does a repeat while the question is open.
void ContentView::presentSyncConfirmation()
{
    if (!m_model->showSyncConfirmation() || m_syncConfirmation)
        return;
    // Deleting most of the destination is never what Return does.
    const bool deletesMost = m_model->massDeletion().has_value();
    // The button's role and the default answer follow different limits. Deleting a single file
    // already makes the button destructive, but Return still confirms; only a mass deletion takes
    // the default away and adds the warning icon.
    m_syncConfirmation = openConfirmation(this,
        {.icon = deletesMost ? QMessageBox::Warning : QMessageBox::NoIcon,
            .title = tr("Start synchronization?"),
            .text = QString::fromStdString(m_model->syncConfirmationQuestion()),
            .informativeText = QString::fromStdString(m_model->syncConfirmationMessage()),
            .confirmLabel = QString::fromStdString(m_model->syncConfirmationAction()),
            .confirmRole
            = m_model->preview().summary().deletedFiles > 0 ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole,
            .cancelLabel = tr("Cancel"),
            .confirmIsDefault = !deletesMost,
            // Unticked: a damaged source would replace a good copy.
            .checkBoxLabel
            = m_model->damagedSources().empty() ? QString() : tr("Copy the damaged source files anyway")},
        [this, deletesMost](bool confirmed) {
            // Cleared whatever the answer, since a flag left set would let the question be asked
            // again. It is done before the start, so the model no longer counts the question as
            // open when the run begins.
            m_model->setShowSyncConfirmation(false);
            if (!confirmed)
                return;
            // The box has a tick box only if damaged sources were found. Without one, or with the
            // box already gone, damaged files are not copied.
            const QCheckBox* copyDamaged = m_syncConfirmation ? m_syncConfirmation->checkBox() : nullptr;
            // deletesMost was captured when the question was put, so a mass deletion is allowed
            // only if the user was asked about one.
            m_model->startSynchronization(SyncRequest{
                .allowsMassDeletion = deletesMost, .copiesDamagedSources = copyDamaged && copyDamaged->isChecked()});
        });
}

// Asks before stopping whichever run is going. Question and consequence are chosen by two chains
// with the same order of tests; a new kind of run needs a branch in both, or it is described as
// creating the index.
void ContentView::presentStopConfirmation()
{
    if (!m_model->isBusy() || m_stopConfirmation)
        return;
    const SyncViewModel& model = *m_model;
    const QString question = model.isSyncing() ? tr("Stop the synchronization?")
        : model.isChecking()                   ? tr("Stop the check?")
        : model.isVerifyingContents()          ? tr("Stop the verification?")
        : model.isRestoringSources()           ? tr("Stop the restore?")
                                               : tr("Stop creating the index?");
    const QString consequence = model.isSyncing() ? tr("Files copied so far stay.")
        : model.isChecking()                      ? tr("Nothing at the destination has changed.")
        : model.isVerifyingContents()             ? tr("Copies repaired so far stay.")
        : model.isRestoringSources()              ? tr("Files restored so far stay.")
                                                  : tr("The library's index stays as it was.");
    // The box belongs to the progress sheet, so that sheet should be open first, as closeEvent
    // sees to. The text joins both parts, for example "Stop the check? Nothing at the destination
    // has changed." Continue is the default, so Return does not stop a run.
    m_stopConfirmation = openConfirmation(m_progressSheet,
        {.title = question,
            .text = question + QStringLiteral(" ") + consequence,
            .confirmLabel = tr("Stop"),
            .confirmRole = QMessageBox::DestructiveRole,
            .cancelLabel = tr("Continue"),
            .confirmIsDefault = false},
        [this](bool confirmed) {
            // The run may have ended by itself while the question was open, so the state is tested
            // again before stopping.
            if (confirmed && m_model->isBusy())
                m_model->stop();
        });
}

// Asks before a run that can take long and can change files at the destination. It is not offered
// when the model cannot check or when the question is already open.
void ContentView::presentVerificationConfirmation()
{
    if (!m_model->canCheck() || m_verificationConfirmation)
        return;
    // The model's current policy text takes the place of %1 in the explanation.
    m_verificationConfirmation = openConfirmation(this,
        {.title = tr("Verify the contents of the destination?"),
            .text = tr("Verify the contents of the destination?"),
            .informativeText = tr("Every file at the destination is read and compared with the source, which takes "
                                  "as long as reading the whole library. A copy whose audio looks damaged is "
                                  "repaired from the source; a copy whose source looks damaged is kept.\n\n%1\n\n"
                                  "vellora-sync-cli scrub changes it.")
                                   .arg(QString::fromStdString(m_model->scrubPolicy())),
            .confirmLabel = tr("Verify"),
            .cancelLabel = tr("Cancel")},
        [this](bool confirmed) {
            if (confirmed)
                m_model->startContentsVerification();
        });
}

// Asks before files in the library are replaced. It does nothing during a run, without damaged
// files, or while the question is already open.
void ContentView::presentRestoreConfirmation()
{
    const auto& damaged = m_model->damagedSourcesKept();
    if (m_model->isBusy() || damaged.empty() || m_restoreConfirmation)
        return;
    // The paths are copied because damaged refers to the model's own list, which may change before
    // the answer. The callback keeps this copy, so exactly the files counted in the question are
    // restored.
    std::vector<std::string> paths;
    for (const DamagedFile& file : damaged)
        paths.push_back(file.path);
    const QString text = damaged.size() == 1
        ? tr("Replace the damaged file in the library by its copy at the destination?")
        : tr("Replace the %1 damaged files in the library by their copies at the destination?").arg(damaged.size());
    // The restore can be asked for with the progress sheet open or closed, so the box goes over
    // the sheet if it is visible and over the window otherwise. The cast gives both branches of
    // the choice one type.
    m_restoreConfirmation
        = openConfirmation(m_progressSheet->isVisible() ? static_cast<QWidget*>(m_progressSheet) : this,
            {.title = tr("Restore from the destination?"),
                .text = text,
                .informativeText = tr("Each copy is tested first: a damaged file is replaced only by a whole copy, "
                                      "and goes to the Trash."),
                .confirmLabel = tr("Restore"),
                .cancelLabel = tr("Cancel")},
            [this, paths](bool confirmed) {
                if (confirmed)
                    m_model->startRestoreFromDestination(paths);
            });
}

// Asks before the saved location is dropped. Cancel is the default answer, so Return does not
// remove it.
void ContentView::presentRemoveConfirmation()
{
    m_removeConfirmation = openConfirmation(this,
        {.icon = QMessageBox::Warning,
            .title = tr("Remove remote location?"),
            .text = tr("This removes the saved location from Vellora Sync. It does not delete music or SSH keys from "
                       "the server."),
            .confirmLabel = tr("Remove"),
            .confirmRole = QMessageBox::DestructiveRole,
            .cancelLabel = tr("Cancel"),
            .confirmIsDefault = false},
        [this](bool confirmed) {
            if (confirmed)
                m_model->removeCurrentRemoteDestination();
        });
}

// Opens the sheet for a new remote location. Connecting and stopping are passed in as callbacks,
// so the sheet reaches the model only through them; the profile and password are moved on to the
// model and no copy is held here.
void ContentView::presentRemoteLocationSetup()
{
    auto* sheet = new RemoteLocationSetupView(
        [this](DestinationProfile profile, std::string password) {
            return m_model->connectRemoteLocation(std::move(profile), std::move(password));
        },
        [this] { m_model->stopPairing(); }, this);
    m_remoteSetup = sheet;
    openSheet(sheet);
}

// Opens the sheet that lists kept versions and brings files back from them. Reading, trial runs
// and real restores all go to the model through the two callbacks.
void ContentView::presentRecovery()
{
    // The library path is copied when the sheet opens, so files go back to the library it was
    // opened for even if the source folder is changed meanwhile.
    const std::string library = m_model->configuration().sourcePath;
    RecoverDeletedFilesView::Actions actions{
        .readRuns = [this] { return m_model->readKeptVersions(); },
        .restoreToLibrary =
            [this, library](std::string run, std::vector<std::string> paths, bool dryRun) {
                return m_model->restoreKeptVersions(std::move(run), std::move(paths), library, false, dryRun);
            },
    };
    auto* sheet
        = new RecoverDeletedFilesView(std::move(actions), QString::fromStdString(m_model->keptVersionsPolicy()), this);
    m_recovery = sheet;
    openSheet(sheet);
}

// Opens the settings of the current destination, one sheet at a time and not during a run. The
// schedule is read afresh at each opening rather than taken from the note in the window.
void ContentView::presentDestinationSettings()
{
    if (m_settings || m_model->isBusy())
        return;
    m_settings = new DestinationSettingsView(*m_model, SyncScheduleUnits::standard().read(), m_scheduleCommand, this);
    // The sheet is given the schedule command, so the note is read again as soon as the sheet
    // finishes, whatever its result, instead of at the next minute.
    connect(m_settings, &QDialog::finished, this, &ContentView::renderSchedule);
    openSheet(m_settings);
}

// Reached through the callback given to the About sheet; the texts come from the application's
// built-in resources.
void ContentView::presentLicenses()
{
    auto* sheet = new SyncThirdPartyLicensesView(QStringLiteral(":/licenses"), this);
    m_licenses = sheet;
    openSheet(sheet);
}

} // namespace vellora
