#pragma once

#include "engine/KeptVersions.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace vellora {

class ActivityIndicator;

/// The sheet that brings back what synchronizations deleted or replaced at the destination: the
/// runs that kept files (date, files, size), the chosen run's files as a tree, and "Restore to
/// Library…" for the selection, which says what it would restore and asks first. Files already
/// in the library are never overwritten.
class RecoverDeletedFilesView : public QDialog {
    Q_OBJECT

public:
    struct Actions {
        std::function<QCoro::Task<std::vector<KeptVersions::Run>>()> readRuns;
        /// Restores `paths` of the run `run` into the library, or says what it would (`dryRun`):
        /// the files restored.
        std::function<QCoro::Task<std::vector<std::string>>(
            std::string run, std::vector<std::string> paths, bool dryRun)>
            restoreToLibrary;
    };

    /// `policy` says how long files are kept.
    RecoverDeletedFilesView(Actions actions, const QString& policy, QWidget* parent = nullptr);

    /// The selected files and folders, a folder standing for everything in it.
    std::vector<std::string> selectedPaths() const;
    /// Asks what the selection would restore, then for confirmation, then restores it.
    void restoreSelection();
    bool isWorking() const { return m_isWorking; }

    QListWidget* runList() const { return m_runs; }
    QTreeWidget* fileTree() const { return m_files; }
    QPushButton* restoreButton() const { return m_restore; }
    QLabel* statusLabel() const { return m_status; }
    QMessageBox* restoreConfirmation() const { return m_confirmation; }

    /// Nothing closes the sheet while a restore runs: it would go on unseen.
    void reject() override;

private:
    QCoro::Task<> readRuns();
    /// Runs the restore, or its dry run, saying `status` meanwhile: the files, or none when it
    /// failed (and said so) or the sheet went.
    QCoro::Task<std::optional<std::vector<std::string>>> runRestore(
        std::string run, std::vector<std::string> paths, bool dryRun, QString status);
    /// What the selection would restore, then the question, then the restore.
    QCoro::Task<> planRestore(std::string run, std::vector<std::string> paths);
    QCoro::Task<> restore(std::string run, std::vector<std::string> paths);
    void showFailure(const std::exception_ptr& error);
    void showRun();
    void showStatus(const QString& status, bool failed = false);
    void setWorking(bool working);
    void updateRestoreButton();
    const KeptVersions::Run* chosenRun() const;

    Actions m_actions;
    std::vector<KeptVersions::Run> m_runsRead;
    bool m_isWorking = false;
    QListWidget* m_runs;
    QTreeWidget* m_files;
    ActivityIndicator* m_activity;
    QLabel* m_status;
    QPushButton* m_restore;
    QPushButton* m_close;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace vellora
