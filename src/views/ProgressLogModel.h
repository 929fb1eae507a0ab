#pragma once

#include "model/ProgressLines.h"

#include <QAbstractListModel>

namespace vellora {

/// The progress log as a list model over the view model's own lines: nothing is copied, and a
/// line's text is made only when the view shows it.
class ProgressLogModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ProgressLogModel(const ProgressLines& lines, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /// The lines were replaced.
    void reload();
    /// `count` lines were added from `first`.
    void linesAppended(qsizetype first, qsizetype count);

private:
    const ProgressLines& m_lines;
    int m_rowCount = 0;
};

} // namespace vellora
