/*
 * Serves lines owned elsewhere, which must outlive the model, and keeps its own row count. That
 * count changes only between the begin and end calls, so views never see rows they have not been
 * told about, even if the lines have already grown.
 */
#include "ProgressLogModel.h"

#include "PlainText.h"

namespace vellora {

ProgressLogModel::ProgressLogModel(const ProgressLines& lines, QObject* parent)
    : QAbstractListModel(parent)
    , m_lines(lines)
    , m_rowCount(static_cast<int>(lines.size()))
{
}

int ProgressLogModel::rowCount(const QModelIndex& parent) const
{
    // Rows of a flat list have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : m_rowCount;
}

QVariant ProgressLogModel::data(const QModelIndex& index, int role) const
{
    // The tooltip shows a line too long for the width of the sheet in full.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || index.row() >= m_rowCount)
        return {};
    const QString line = QString::fromStdString(m_lines[static_cast<std::size_t>(index.row())]);
    return role == Qt::ToolTipRole ? plainToolTip(line) : line;
}

void ProgressLogModel::reload()
{
    beginResetModel();
    m_rowCount = static_cast<int>(m_lines.size());
    endResetModel();
}

void ProgressLogModel::linesAppended(qsizetype first, qsizetype count)
{
    // If the new lines do not directly follow the known rows, a notification was missed or the
    // lines were replaced, and only a full reset is correct.
    if (count < 1 || first != m_rowCount) {
        reload();
        return;
    }
    // The last row is inclusive: 3 lines added to 10 are rows 10 to 12. They must already be in
    // m_lines, since views may read them straight away.
    beginInsertRows({}, m_rowCount, m_rowCount + static_cast<int>(count) - 1);
    m_rowCount += static_cast<int>(count);
    endInsertRows();
}

} // namespace vellora
