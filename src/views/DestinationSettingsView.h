#pragma once

#include "config/SyncSchedule.h"

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProcess;
class QSpinBox;

namespace vellora {

class SyncViewModel;

/// A destination's settings, in the window: how long deleted and replaced files are kept, how
/// much of the copy each synchronization verifies by content, and when synchronizations run on
/// their own. Each says what it now does in the command's own sentence; the schedule is set by
/// running the command itself, so the window and the terminal write the same units.
class DestinationSettingsView : public QDialog {
    Q_OBJECT

public:
    /// `scheduleCommand` is the vellora-sync-cli that sets the schedule; none leaves the
    /// schedule to be read only.
    DestinationSettingsView(SyncViewModel& model, SyncSchedule schedule,
        std::optional<std::filesystem::path> scheduleCommand, QWidget* parent = nullptr);

    QCheckBox* keepsVersions() const { return m_keeps; }
    QSpinBox* keptDays() const { return m_days; }
    QLabel* versionsPolicy() const { return m_versionsPolicy; }
    QCheckBox* verifiesCopies() const { return m_scrubs; }
    QSpinBox* scrubRuns() const { return m_runs; }
    QLabel* scrubPolicy() const { return m_scrubPolicy; }
    QComboBox* schedule() const { return m_schedule; }
    QLabel* scheduleStatus() const { return m_scheduleStatus; }
    bool isSettingSchedule() const { return m_scheduling != nullptr; }

private:
    void applyVersions();
    void applyScrub();
    void applySchedule();
    void showPolicies();

    SyncViewModel& m_model;
    std::optional<std::filesystem::path> m_scheduleCommand;
    QCheckBox* m_keeps;
    QSpinBox* m_days;
    QLabel* m_versionsPolicy;
    QCheckBox* m_scrubs;
    QSpinBox* m_runs;
    QLabel* m_scrubPolicy;
    QComboBox* m_schedule;
    QLabel* m_scheduleStatus;
    QProcess* m_scheduling = nullptr;
    int m_shownSchedule = 0;
};

} // namespace vellora
