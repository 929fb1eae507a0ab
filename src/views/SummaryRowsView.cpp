/*
 * Shows label and value pairs in a grid, with an optional notice under them. The constructor
 * builds the fixed frame once; show() then replaces the grid's rows and the notice text, and keeps
 * a copy of both so that an equal call can return early. texts() reads back from the widgets, not
 * from that copy.
 */
#include "SummaryRowsView.h"

#include "AppDesign.h"
#include "PlainText.h"
#include "SymbolLabel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>

namespace vellora {

SummaryRowsView::SummaryRowsView(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout)
    , m_notice(new QWidget)
    , m_noticeText(new QLabel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(18);
    m_grid->setVerticalSpacing(4);
    m_grid->setColumnMinimumWidth(0, 190);
    // The empty third column takes the spare width, so values stay beside their labels.
    m_grid->setColumnStretch(2, 1);
    column->addLayout(m_grid);

    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle"), AppDesign::secondary, 14), 0, Qt::AlignTop);
    m_noticeText->setWordWrap(true);
    showAsPlainText(m_noticeText);
    m_noticeText->setFont(AppDesign::font(AppDesign::TextStyle::callout));
    AppDesign::showAsSecondary(m_noticeText);
    notice->addWidget(m_noticeText, 1);
    column->addWidget(m_notice);
    m_notice->hide();
}

std::string SummaryRowsView::localeCount(std::int64_t count)
{
    return QLocale().toString(static_cast<qlonglong>(count)).toStdString();
}

// Hides QWidget::show(), so use setVisible() to show the view itself. An empty notice still shows
// its row; only nullopt hides it.
void SummaryRowsView::show(const std::vector<SummaryRow>& rows, const std::optional<std::string>& notice)
{
    // The window renders on every change of the model; the rows are rebuilt only when they differ.
    if (m_shown && m_shown->first == rows && m_shown->second == notice)
        return;
    m_shown.emplace(rows, notice);
    // takeAt() hands the item over without its widget, so both are deleted here.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const SummaryRow& summaryRow : rows) {
        auto* label = new QLabel(QString::fromStdString(summaryRow.label));
        auto* value = new QLabel(QString::fromStdString(summaryRow.value));
        value->setFont(AppDesign::font(AppDesign::TextStyle::body, true));
        AppDesign::showAsSecondary(value);
        m_grid->addWidget(label, row, 0);
        m_grid->addWidget(value, row, 1);
        ++row;
    }
    m_noticeText->setText(notice ? QString::fromStdString(*notice) : QString());
    m_notice->setVisible(notice.has_value());
}

QStringList SummaryRowsView::texts() const
{
    QStringList lines;
    // QGridLayout does not lower its row count: after 5 rows and then 3, the last two positions
    // are null and are skipped.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const auto* label = m_grid->itemAtPosition(row, 0);
        const auto* value = m_grid->itemAtPosition(row, 1);
        if (label && value)
            lines << qobject_cast<QLabel*>(label->widget())->text() + QStringLiteral(": ")
                    + qobject_cast<QLabel*>(value->widget())->text();
    }
    // isHidden() reads the notice's own flag, so this also works before the window is on screen.
    if (!m_notice->isHidden())
        lines << m_noticeText->text();
    return lines;
}

} // namespace vellora
