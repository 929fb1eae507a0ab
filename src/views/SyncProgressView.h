#pragma once

#include "model/PreviewFolders.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QLabel;
class QTableView;
class QPushButton;

namespace vellora {

class ActivityIndicator;
class AppThinProgressBar;
class PreviewListView;

/// The progress sheet's content: the operation's title with Stop or Close, a progress bar while
/// a synchronization reports progress, and the log, which lays out only the lines in view and
/// follows the last line whenever the count changes. It holds no state of its own.
class SyncProgressView : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        /// A click on Stop.
        std::function<void()> stop;
        /// Space on a focused Stop, which may be pressed out of habit: asks, as Escape does.
        std::function<void()> askToStop;
        std::function<void()> close;
        /// After a failure: the run again, and another destination.
        std::function<void()> tryAgain;
        std::function<void()> chooseAnotherDestination;
    };

    explicit SyncProgressView(Actions actions, QWidget* parent = nullptr);

    /// Everything but the lines, which come from the model given to setLog.
    void show(const QString& title, bool isRunning, std::optional<double> progress,
        const std::optional<QString>& progressLabel);
    void setLog(QAbstractItemModel* lines);
    /// After a check with changes, its preview by folder in place of the log, which "Show rsync
    /// output" brings back; none shows the log alone.
    void showPreview(const std::optional<std::vector<PreviewFolder>>& folders);
    /// Whether the finished run offers to restore damaged sources from the destination.
    void offerRestore(bool offered);
    /// After a failed run: why, in plain words under the title, with the actions that fit and
    /// rsync's own lines behind "Details"; none shows the log as it is.
    void showFailure(const std::optional<QString>& reason, bool offersTryAgain);

    /// The label above the bar: the given one, or the whole percentage.
    static QString progressText(double progress, const std::optional<QString>& progressLabel);

    QLabel* titleLabel() const { return m_title; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* closeButton() const { return m_close; }
    /// Shown beside Close after a run that kept copies whose sources look damaged.
    QPushButton* restoreButton() const { return m_restore; }
    ActivityIndicator* activityIndicator() const { return m_activity; }
    QWidget* progressBlock() const { return m_progressBlock; }
    QLabel* progressLabel() const { return m_progressLabel; }
    AppThinProgressBar* progressBar() const { return m_progressBar; }
    QTableView* log() const { return m_log; }
    PreviewListView* previewList() const { return m_preview; }
    QPushButton* rsyncOutputToggle() const { return m_showOutput; }
    QLabel* failureLabel() const { return m_reason; }
    QPushButton* detailsToggle() const { return m_details; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QPushButton* otherDestinationButton() const { return m_otherDestination; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void colourLog();
    void colourReason();
    void showLogOrPreview();

    ActivityIndicator* m_activity;
    QLabel* m_title;
    QPushButton* m_stop;
    QPushButton* m_close;
    QPushButton* m_restore;
    QWidget* m_progressBlock;
    QLabel* m_progressLabel;
    AppThinProgressBar* m_progressBar;
    QTableView* m_log;
    PreviewListView* m_preview;
    QPushButton* m_showOutput;
    QLabel* m_reason;
    QPushButton* m_details;
    QPushButton* m_tryAgain;
    QPushButton* m_otherDestination;
    QWidget* m_filler;
    Actions m_actions;
    bool m_hasPreview = false;
    bool m_hasFailure = false;
};

} // namespace vellora
