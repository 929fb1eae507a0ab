#pragma once

#include "model/SyncViewModel.h"
#include "views/AboutView.h"
#include "views/DestinationPopover.h"
#include "views/DestinationSettingsView.h"
#include "views/HelpView.h"
#include "views/OutcomeBanner.h"
#include "views/RecoverDeletedFilesView.h"
#include "views/RemoteLocationSetupView.h"
#include "views/ShortcutsView.h"
#include "views/SyncThirdPartyLicensesView.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace vellora {

class AppRailButton;
class AppThinProgressBar;
class LinkButton;
class ElidedLabel;
class FocusReturn;
class ProgressLogModel;
class SummaryRowsView;
class SyncProgressView;

/// The main window's page: the header, the five rows with their rail buttons, the rsync status
/// lines, and the popover, dialogs and sheets they open. Everything it shows comes from the
/// view model it owns; it keeps only which of its popups are open.
class ContentView : public QWidget {
    Q_OBJECT

public:
    /// Asks for a folder; none when the user cancels.
    using FolderPicker = std::function<std::optional<std::string>(const QString& title, bool mayCreateFolders)>;

    explicit ContentView(std::unique_ptr<SyncViewModel> model, QWidget* parent = nullptr);
    ~ContentView() override;

    SyncViewModel& model() { return *m_model; }
    /// The native folder dialog unless replaced (the tests answer directly).
    void setFolderPicker(FolderPicker picker) { m_chooseFolder = std::move(picker); }

    void chooseSourceFolder();
    void chooseDestinationFolder();
    void showDestinationPicker();

    SyncProgressView* progressView() const { return m_progressView; }
    DestinationPopover* destinationPopover() const { return m_popover; }
    RemoteLocationSetupView* remoteLocationSetup() const { return m_remoteSetup; }
    QMessageBox* syncConfirmation() const { return m_syncConfirmation; }
    QMessageBox* removeRemoteConfirmation() const { return m_removeConfirmation; }
    QMessageBox* stopConfirmation() const { return m_stopConfirmation; }
    QMessageBox* verificationConfirmation() const { return m_verificationConfirmation; }
    QMessageBox* restoreConfirmation() const { return m_restoreConfirmation; }
    SyncThirdPartyLicensesView* licensesSheet() const { return m_licenses; }
    OutcomeBanner* outcomeBanner() const { return m_outcomeBanner; }
    RecoverDeletedFilesView* recoverySheet() const { return m_recovery; }
    HelpView* helpSheet() const { return m_help; }
    ShortcutsView* shortcutsSheet() const { return m_shortcuts; }
    AboutView* aboutSheet() const { return m_about; }
    QMenu* mainMenu() const { return m_mainMenu; }
    /// How the help sheet's web links are opened (the tests answer directly).
    void setLinkOpener(std::function<bool(const QUrl&)> opener) { m_openLink = std::move(opener); }
    void presentRecovery();
    void presentDestinationSettings();
    DestinationSettingsView* settingsSheet() const { return m_settings; }
    /// The vellora-sync-cli the settings sheet sets the schedule with (the tests give a stand-in).
    void setScheduleCommand(std::optional<std::filesystem::path> command) { m_scheduleCommand = std::move(command); }
    void presentHelp();
    void presentShortcuts();
    void presentAbout();
    /// Asks before a contents verification, which reads every file on both sides.
    void presentVerificationConfirmation();
    /// Asks before replacing the damaged sources the last run kept by their copies.
    void presentRestoreConfirmation();

protected:
    void showEvent(QShowEvent* event) override;
    /// While a run works, closing asks whether to stop it instead.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Makes a row's title act as its button.
    QLabel* actingAs(AppRailButton* rail, QLabel* title);
    QWidget* buildHeader();
    QToolButton* buildMainMenu();
    QWidget* buildRows();
    QWidget* buildStatusLines();
    void render(SyncViewModel::Field field);
    void renderRails();
    void renderColumns();
    void notifyOutcomeWhenAway();
    void renderSchedule();
    void renderPreview();
    void renderSync();
    void renderStatusLines();
    void renderOutcome();
    /// The banner's control, the first time the focus may go to it for the outcome it shows.
    QWidget* outcomeToFocus();
    void focusOutcomeWhenInSight();
    void showFailure(QWidget* row, QLabel* label, const std::optional<std::string>& failure);
    void renderProgressSheet();
    void renderProgressContent();
    void presentSyncConfirmation();
    void presentRemoveConfirmation();
    void presentStopConfirmation();
    void presentRemoteLocationSetup();
    void presentLicenses();

    std::unique_ptr<SyncViewModel> m_model;
    FolderPicker m_chooseFolder;
    Uuid m_refreshedDestination;
    /// The source whose library.json the Library Index row was last read from.
    std::string m_indexedSource;
    bool m_hasAppeared = false;
    /// What the progress sheet's last run was: a check's preview is shown once it ends, and a
    /// failed check or synchronization is tried again with a check.
    enum class SheetRun { check, synchronization, other };
    SheetRun m_sheetRun = SheetRun::other;

    AppRailButton* m_sourceRail = nullptr;
    AppRailButton* m_indexRail = nullptr;
    AppRailButton* m_destinationRail = nullptr;
    AppRailButton* m_checkRail = nullptr;
    AppRailButton* m_syncRail = nullptr;
    ElidedLabel* m_sourcePath = nullptr;
    QLabel* m_sourceHint = nullptr;
    ElidedLabel* m_indexStatus = nullptr;
    QWidget* m_indexFailure = nullptr;
    QLabel* m_indexFailureText = nullptr;
    QLabel* m_destinationTitle = nullptr;
    QLabel* m_destinationFileSystem = nullptr;
    ElidedLabel* m_destinationLocation = nullptr;
    ElidedLabel* m_destinationHistory = nullptr;
    ElidedLabel* m_destinationContents = nullptr;
    LinkButton* m_verifyContents = nullptr;
    LinkButton* m_recover = nullptr;
    LinkButton* m_destinationSettings = nullptr;
    LinkButton* m_restoreSources = nullptr;
    QLabel* m_scheduleNote = nullptr;
    /// Keeps "3 minutes ago" true while the window stays open.
    QTimer* m_minuteTimer = nullptr;
    QWidget* m_checking = nullptr;
    QWidget* m_previewError = nullptr;
    QLabel* m_previewErrorText = nullptr;
    QPushButton* m_followDrive = nullptr;
    QLabel* m_ready = nullptr;
    QWidget* m_upToDate = nullptr;
    QLabel* m_previewBefore = nullptr;
    SummaryRowsView* m_previewSummary = nullptr;
    QLabel* m_syncCounter = nullptr;
    AppThinProgressBar* m_syncBar = nullptr;
    QLabel* m_phaseTitle = nullptr;
    QWidget* m_syncFailure = nullptr;
    QLabel* m_syncFailureText = nullptr;
    SummaryRowsView* m_completedSummary = nullptr;
    OutcomeBanner* m_outcomeBanner = nullptr;
    /// The outcome the user dismissed, and the one the focus was last moved to.
    std::optional<FlowOutcome> m_dismissedOutcome;
    std::optional<FlowOutcome> m_focusedOutcome;
    QLabel* m_localStatus = nullptr;
    QLabel* m_remoteStatus = nullptr;

    ProgressLogModel* m_log = nullptr;
    QDialog* m_progressSheet = nullptr;
    FocusReturn* m_progressFocus = nullptr;
    SyncProgressView* m_progressView = nullptr;
    QPointer<DestinationPopover> m_popover;
    QPointer<RemoteLocationSetupView> m_remoteSetup;
    QPointer<QMessageBox> m_syncConfirmation;
    QPointer<QMessageBox> m_removeConfirmation;
    QPointer<QMessageBox> m_stopConfirmation;
    QPointer<QMessageBox> m_verificationConfirmation;
    QPointer<QMessageBox> m_restoreConfirmation;
    QPointer<SyncThirdPartyLicensesView> m_licenses;
    QPointer<RecoverDeletedFilesView> m_recovery;
    QPointer<DestinationSettingsView> m_settings;
    std::optional<std::filesystem::path> m_scheduleCommand;
    QPointer<HelpView> m_help;
    QPointer<ShortcutsView> m_shortcuts;
    QPointer<AboutView> m_about;
    QMenu* m_mainMenu = nullptr;
    std::function<bool(const QUrl&)> m_openLink;
    std::map<QObject*, AppRailButton*> m_titleRails;
};

} // namespace vellora
