#pragma once

#include "model/PreviewFolders.h"

#include <QWidget>

class QLineEdit;
class QTreeWidget;

namespace vellora {

/// A check's preview as people read it: one row per folder with its counts, its changes below,
/// and a filter by name.
class PreviewListView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewListView(QWidget* parent = nullptr);

    void show(const std::vector<PreviewFolder>& folders);

    QLineEdit* filterField() const { return m_filter; }
    QTreeWidget* tree() const { return m_tree; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyFilter();
    void colourDeletions();

    QLineEdit* m_filter;
    QTreeWidget* m_tree;
};

} // namespace vellora
