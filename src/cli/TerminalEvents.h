#pragma once

#include "sync/RunEvents.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace vellora::cli {

/// Prints a run's events as they come: its log, a line a batch; after each batch the
/// synchronization's counter when it moved (`showsCounter`); its statuses on standard error
/// (`showsStatuses`, for the index's scan, which logs little).
class TerminalEvents : public RunEvents {
public:
    TerminalEvents(std::ostream& out, std::ostream& err, bool showsCounter, bool showsStatuses);

    void statusChanged(const std::string& status) override;
    void logged(const std::vector<std::string>& lines) override;
    void stepStarted(SyncStage step) override { m_step = step; }
    void mirrorProgressed(const MirrorProgress& progress) override { m_progress = progress; }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_showsCounter;
    bool m_showsStatuses;
    SyncStage m_step = SyncStage::preparing;
    MirrorProgress m_progress;
    std::optional<std::string> m_shownCounter;
};

} // namespace vellora::cli
