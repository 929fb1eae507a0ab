#pragma once

#include "sync/SummaryRows.h"

#include <QWidget>
#include <optional>

class QGridLayout;
class QLabel;

namespace vellora {

/// A synchronization summary as label and value columns, with the online-only notice below.
class SummaryRowsView : public QWidget {
    Q_OBJECT

public:
    explicit SummaryRowsView(QWidget* parent = nullptr);

    void show(const std::vector<SummaryRow>& rows, const std::optional<std::string>& notice = std::nullopt);

    /// "label: value" per row, top to bottom, then the notice.
    QStringList texts() const;

    /// Counts in the user's locale, with digit grouping.
    static std::string localeCount(std::int64_t count);

private:
    QGridLayout* m_grid;
    QWidget* m_notice;
    QLabel* m_noticeText;
    std::optional<std::pair<std::vector<SummaryRow>, std::optional<std::string>>> m_shown;
};

} // namespace vellora
