/*
 * Shows a preview as a two-level tree, folders above their changes, and narrows it by a typed
 * filter. show() rebuilds the rows, then colours the deletions and applies the filter, so text
 * already typed also holds for a new preview. Typing only hides or reveals existing rows. Each
 * change row carries a flag that marks deletions, which lets the colour be renewed after a palette
 * change without the original data.
 */
#include "PreviewListView.h"

#include "AppDesign.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace vellora {

namespace {

/// Folders with at most this many changes in all open with every change shown.
constexpr std::size_t kExpandedItemCount = 200;

QString changeText(PreviewFolder::Change change)
{
    switch (change) {
    case PreviewFolder::Change::added:
        return QObject::tr("New");
    case PreviewFolder::Change::changed:
        return QObject::tr("Changed");
    case PreviewFolder::Change::deleted:
        return QObject::tr("Deleted");
    case PreviewFolder::Change::cleanup:
        return QObject::tr("Clean-up");
    }
    // Reached only by a value outside the enumerators; the cell is then blank.
    return {};
}

} // namespace

PreviewListView::PreviewListView(QWidget* parent)
    : QWidget(parent)
    , m_filter(new QLineEdit)
    , m_tree(new QTreeWidget)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_filter->setPlaceholderText(tr("Filter by name"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setAccessibleName(tr("Filter the preview by name"));
    column->addWidget(m_filter);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Folder or file"), tr("Change")});
    // Otherwise the last column would take up the spare width, which is meant for the names in the
    // first.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->setUniformRowHeights(true);
    m_tree->setAccessibleName(tr("What the synchronization would change"));
    column->addWidget(m_tree, 1);
    connect(m_filter, &QLineEdit::textChanged, this, &PreviewListView::applyFilter);
}

// This overload hides QWidget::show(), so making the widget visible through this type takes
// setVisible(true) or a qualified call.
void PreviewListView::show(const std::vector<PreviewFolder>& folders)
{
    m_tree->clear();
    std::size_t itemCount = 0;
    for (const PreviewFolder& folder : folders) {
        auto* row = new QTreeWidgetItem(m_tree);
        row->setText(0, folder.folder.empty() ? tr("Top of the library") : QString::fromStdString(folder.folder));
        row->setText(1, QString::fromStdString(folder.countsText()));
        QFont bold = row->font(0);
        bold.setWeight(QFont::DemiBold);
        row->setFont(0, bold);
        for (const PreviewFolder::Item& item : folder.items) {
            auto* change = new QTreeWidgetItem(row);
            change->setText(0, QString::fromStdString(item.name));
            change->setText(1, changeText(item.change));
            // Stored apart from the text, which is translated and so no basis for recognising a
            // deletion.
            change->setData(1, Qt::UserRole, item.change == PreviewFolder::Change::deleted);
        }
        itemCount += folder.items.size();
    }
    // The limit is on the total over all folders: 120 and 80 changes open everything, while 120
    // and 81 leave the folders closed.
    if (itemCount <= kExpandedItemCount)
        m_tree->expandAll();
    colourDeletions();
    applyFilter();
}

void PreviewListView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourDeletions();
}

// In the scheme's own red, also after a switch between light and dark.
void PreviewListView::colourDeletions()
{
    const QColor red = AppDesign::failure(palette());
    // The iterator visits folder rows too; they have no flag, which reads as false, and keep their
    // colour.
    for (QTreeWidgetItemIterator item(m_tree); *item; ++item)
        if ((*item)->data(1, Qt::UserRole).toBool())
            (*item)->setForeground(1, red);
}

void PreviewListView::applyFilter()
{
    // An empty filter is contained in every name, so clearing the field shows all changes again.
    const QString filter = m_filter->text().trimmed();
    for (int index = 0; index < m_tree->topLevelItemCount(); ++index) {
        QTreeWidgetItem* folder = m_tree->topLevelItem(index);
        const bool folderMatches = folder->text(0).contains(filter, Qt::CaseInsensitive);
        bool anyChild = false;
        for (int child = 0; child < folder->childCount(); ++child) {
            // A matching folder name keeps all its changes visible, whatever they are called.
            const bool matches = folderMatches || folder->child(child)->text(0).contains(filter, Qt::CaseInsensitive);
            folder->child(child)->setHidden(!matches);
            anyChild = anyChild || matches;
        }
        // A folder is shown only with at least one visible change, so one without changes stays
        // hidden even if its name matches.
        folder->setHidden(!anyChild);
        // Opens folders so that matches can be seen; clearing the filter does not close them
        // again.
        if (!filter.isEmpty() && anyChild)
            folder->setExpanded(true);
    }
}

} // namespace vellora
