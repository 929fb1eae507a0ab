/*
 * Lists the runs that kept files, shows the chosen run's files as a tree and restores the
 * selection in two passes. The constructor starts `readRuns`, whose result fills the run list;
 * choosing a row rebuilds the tree, and the selection there enables Restore. Restoring goes from
 * `restoreSelection` to `planRestore`, which makes a dry run and asks, and then to `restore`. The
 * coroutines share `setWorking`, which locks the controls while an action is awaited, and check a
 * `QPointer` to the sheet after each wait, because it may be gone by then.
 */
#include "RecoverDeletedFilesView.h"

#include "ActivityIndicator.h"
#include "AppDesign.h"
#include "ConfirmationBox.h"
#include "PlainText.h"
#include "platform/text/ByteCount.h"
#include "sync/FlowError.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <map>

namespace vellora {

namespace {

// On tree items this holds the full path within the run; on rows of the run list it holds the
// run's unformatted name.
constexpr int kPathRole = Qt::UserRole;
/// A confirmation names this many files, then how many more.
constexpr std::size_t kNamedFiles = 8;
/// Runs with at most this many files open with every folder shown.
constexpr std::size_t kExpandedFileCount = 200;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QString fileCount(std::size_t count)
{
    return count == 1 ? QObject::tr("1 file") : QObject::tr("%1 files").arg(QLocale().toString(qulonglong{count}));
}

QString runTitle(const KeptVersions::Run& run)
{
    const auto time = KeptVersions::runTime(run.name);
    // A name that yields no time is shown as it stands, so the run can still be chosen.
    if (!time)
        return text(run.name);
    const QDateTime started = QDateTime::fromSecsSinceEpoch(*time);
    // Runs are named to the second, but nobody tells them apart by it.
    QString timeFormat = QLocale().timeFormat(QLocale::ShortFormat);
    // A format such as `HH:mm:ss` becomes `HH:mm`; one without seconds is unchanged.
    timeFormat.remove(QStringLiteral(":ss"));
    return QLocale().toString(started.date(), QStringLiteral("d MMMM yyyy")) + QStringLiteral(", ")
        + QLocale().toString(started.time(), timeFormat);
}

/// Fills `tree` with `files`, each folder once, folders before files.
void fillTree(QTreeWidget* tree, const std::vector<std::string>& files)
{
    const QIcon folderIcon = tree->style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = tree->style()->standardIcon(QStyle::SP_FileIcon);
    // Keyed by the whole path up to the folder, not by its name, so `a/x` and `b/x` get separate
    // items.
    std::map<std::string, QTreeWidgetItem*> folders;
    for (const std::string& file : files) {
        QTreeWidgetItem* parent = nullptr;
        std::size_t start = 0;
        while (true) {
            // Each pass handles one path component. For `a/b/c.txt` the first finds the slash at 1
            // and makes folder `a`, the second finds the one at 3 and makes `b` with path `a/b`,
            // and the third finds none and adds the file `c.txt` with the full path.
            const std::size_t slash = file.find('/', start);
            const std::string path = file.substr(0, slash);
            const QString name = text(file.substr(start, slash == std::string::npos ? slash : slash - start));
            if (slash == std::string::npos) {
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
                item->setText(0, name);
                item->setIcon(0, fileIcon);
                item->setData(0, kPathRole, text(path));
                break;
            }
            // `emplace` leaves an existing entry alone, so a folder already met is reused as the
            // parent and no second item is made.
            auto [found, isNew] = folders.emplace(path, nullptr);
            if (isNew) {
                found->second = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
                found->second->setText(0, name);
                found->second->setIcon(0, folderIcon);
                found->second->setData(0, kPathRole, text(path));
                // Sorted before the files of their folder.
                found->second->setData(0, Qt::InitialSortOrderRole, 0);
            }
            parent = found->second;
            start = slash + 1;
        }
    }
    tree->sortItems(0, Qt::AscendingOrder);
    if (files.size() <= kExpandedFileCount)
        tree->expandAll();
}

bool hasSelectedAncestor(const QTreeWidgetItem* item)
{
    // Checks every level up, not just the direct parent, since a selected folder covers its whole
    // subtree.
    for (const QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        if (parent->isSelected())
            return true;
    return false;
}

QString confirmationText(const std::vector<std::string>& planned)
{
    QString message = planned.size() == 1 ? QObject::tr("This file goes back into the library:")
                                          : QObject::tr("These files go back into the library:");
    for (std::size_t index = 0; index < planned.size() && index < kNamedFiles; ++index)
        message += QStringLiteral("\n") + text(planned[index]);
    // With 10 files the loop above names 8 and this line adds "and 2 more"; with exactly 8 nothing
    // is added.
    if (planned.size() > kNamedFiles)
        message += QStringLiteral("\n")
            + QObject::tr("and %1 more").arg(QLocale().toString(qulonglong{planned.size() - kNamedFiles}));
    return message;
}

} // namespace

RecoverDeletedFilesView::RecoverDeletedFilesView(Actions actions, const QString& policy, QWidget* parent)
    : QDialog(parent)
    , m_actions(std::move(actions))
    , m_runs(new QListWidget)
    , m_files(new QTreeWidget)
    , m_activity(new ActivityIndicator)
    , m_status(new QLabel)
    , m_restore(new QPushButton(tr("Restore to Library\u2026")))
    , m_close(new QPushButton(tr("Close")))
{
    setWindowTitle(tr("Recover Deleted Files"));
    setMinimumSize(640, 420);
    resize(760, 500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);

    auto* title = new QLabel(tr("Recover Deleted Files"));
    QFont titleFont = AppDesign::font(AppDesign::TextStyle::title2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* policyLabel = new QLabel(policy);
    showAsPlainText(policyLabel);
    policyLabel->setWordWrap(true);
    AppDesign::showAsSecondary(policyLabel);
    column->addWidget(policyLabel);

    m_runs->setObjectName(QStringLiteral("keptRuns"));
    m_runs->setAccessibleName(tr("Synchronizations that kept files"));
    m_runs->setMinimumWidth(220);
    m_runs->setSpacing(2);
    m_runs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_runs->setTextElideMode(Qt::ElideRight);
    m_files->setObjectName(QStringLiteral("keptFiles"));
    m_files->setAccessibleName(tr("Files kept"));
    m_files->setHeaderHidden(true);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->setUniformRowHeights(true);
    auto* split = new QSplitter;
    split->setChildrenCollapsible(false);
    split->addWidget(m_runs);
    split->addWidget(m_files);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 480});
    column->addWidget(split, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_status->setObjectName(QStringLiteral("recoveryStatus"));
    showAsPlainText(m_status);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    footer->addWidget(m_activity, 0, Qt::AlignVCenter);
    footer->addWidget(m_status, 1);
    // Return on a focused Restore asks its question; Close stays the default otherwise.
    m_restore->setAutoDefault(true);
    footer->addWidget(m_restore);
    footer->addWidget(m_close);
    m_close->setDefault(true);
    column->addLayout(footer);

    connect(m_runs, &QListWidget::currentRowChanged, this, &RecoverDeletedFilesView::showRun);
    connect(m_files, &QTreeWidget::itemSelectionChanged, this, &RecoverDeletedFilesView::updateRestoreButton);
    connect(m_restore, &QPushButton::clicked, this, &RecoverDeletedFilesView::restoreSelection);
    connect(m_close, &QPushButton::clicked, this, &RecoverDeletedFilesView::reject);
    // Comes last because the coroutine runs at once up to its first suspension and already uses
    // the widgets, and because filling the list relies on the connections above.
    readRuns();
}

void RecoverDeletedFilesView::reject()
{
    // `QDialog` sends Escape and the window's close button through `reject` too, so this one check
    // covers them along with Close.
    if (!m_isWorking)
        QDialog::reject();
}

std::vector<std::string> RecoverDeletedFilesView::selectedPaths() const
{
    std::vector<std::string> paths;
    // An item below a selected folder is left out, as the folder's path already stands for it:
    // selecting `a` and `a/b.txt` yields just `a`.
    for (QTreeWidgetItemIterator item(m_files, QTreeWidgetItemIterator::Selected); *item; ++item)
        if (!hasSelectedAncestor(*item))
            paths.push_back((*item)->data(0, kPathRole).toString().toStdString());
    return paths;
}

QCoro::Task<> RecoverDeletedFilesView::readRuns()
{
    // Tells after the wait whether the sheet still exists. Until that is checked, the code below
    // touches locals only.
    const QPointer<RecoverDeletedFilesView> self(this);
    setWorking(true);
    showStatus(tr("Reading what the destination keeps\u2026"));
    std::vector<KeptVersions::Run> runs;
    std::optional<QString> failure;
    try {
        // Named first: GCC 12 mishandles temporaries inside a co_await expression.
        QCoro::Task<std::vector<KeptVersions::Run>> reading = m_actions.readRuns();
        runs = co_await std::move(reading);
    } catch (...) {
        // The message is kept in a local rather than shown here, because the sheet may have been
        // destroyed while the read was pending.
        failure = QString::fromStdString(FlowError::from(std::current_exception()).message);
    }
    if (!self)
        co_return;
    // Stored in reverse of the order delivered, and the list rows are added in this same order.
    // `chosenRun` depends on that match, as it uses the row number as an index here.
    m_runsRead.assign(runs.rbegin(), runs.rend());
    for (const KeptVersions::Run& run : m_runsRead) {
        auto* item = new QListWidgetItem(runTitle(run) + QStringLiteral("\n") + fileCount(run.files.size())
            + QStringLiteral(" \u00B7 ") + text(formatByteCount(run.bytes)));
        item->setData(kPathRole, text(run.name));
        m_runs->addItem(item);
    }
    setWorking(false);
    if (failure)
        showStatus(*failure, true);
    else if (m_runsRead.empty())
        showStatus(tr("No synchronization has deleted or replaced a file at this destination yet."));
    else
        showStatus(QString());
    // Selecting the first row triggers `showRun`, which fills the tree. After a failure or an
    // empty result there is no row to select and the tree stays empty.
    if (!m_runsRead.empty())
        m_runs->setCurrentRow(0);
}

const KeptVersions::Run* RecoverDeletedFilesView::chosenRun() const
{
    // `currentRow` is -1 when nothing is chosen, which the range check turns into null. The
    // pointer returned refers into `m_runsRead` and is valid only until that vector is reassigned.
    const int row = m_runs->currentRow();
    return row >= 0 && static_cast<std::size_t>(row) < m_runsRead.size() ? &m_runsRead[static_cast<std::size_t>(row)]
                                                                         : nullptr;
}

void RecoverDeletedFilesView::showRun()
{
    // Clearing comes first, so without a chosen run the tree ends up empty.
    m_files->clear();
    if (const KeptVersions::Run* run = chosenRun())
        fillTree(m_files, run->files);
    updateRestoreButton();
}

void RecoverDeletedFilesView::restoreSelection()
{
    const KeptVersions::Run* run = chosenRun();
    std::vector<std::string> paths = selectedPaths();
    // This method is public and can be called while the button is disabled, so the button's
    // conditions are checked again here.
    if (!run || paths.empty() || m_isWorking)
        return;
    planRestore(run->name, std::move(paths));
}

// Takes its arguments by value because a coroutine outlives the call that starts it; references to
// a caller's temporaries would dangle after the first suspension. An empty optional means the
// caller has nothing more to report, whereas an empty vector is a successful run that affected no
// file.
QCoro::Task<std::optional<std::vector<std::string>>> RecoverDeletedFilesView::runRestore(
    std::string run, std::vector<std::string> paths, bool dryRun, QString status)
{
    const QPointer<RecoverDeletedFilesView> self(this);
    setWorking(true);
    showStatus(status);
    std::vector<std::string> files;
    try {
        // Named first: GCC 12 mishandles temporaries inside a co_await expression.
        QCoro::Task<std::vector<std::string>> restoring = m_actions.restoreToLibrary(run, paths, dryRun);
        files = co_await std::move(restoring);
    } catch (...) {
        if (self)
            showFailure(std::current_exception());
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    // The controls are unlocked before the files are handed back, so `planRestore` can ask its
    // question with the sheet no longer marked as working.
    setWorking(false);
    co_return files;
}

QCoro::Task<> RecoverDeletedFilesView::planRestore(std::string run, std::vector<std::string> paths)
{
    const QPointer<RecoverDeletedFilesView> self(this);
    QCoro::Task<std::optional<std::vector<std::string>>> asking
        = runRestore(run, paths, true, tr("Looking for what is missing from the library\u2026"));
    const auto planned = co_await std::move(asking);
    // Either the sheet is gone or `runRestore` has already shown the failure, so there is nothing
    // to add.
    if (!self || !planned)
        co_return;
    // Without this, the user would be asked to confirm a restore of 0 files.
    if (planned->empty()) {
        showStatus(tr("Nothing to restore: the library already has every file selected."));
        co_return;
    }
    showStatus(QString());
    const QString question = tr("Restore %1 to the library?").arg(fileCount(planned->size()));
    // The callback carries the original selection, not the planned list: the real run gets the
    // same run and paths as the dry run. The planned files serve only for the count and the names
    // in the question.
    m_confirmation = openConfirmation(this,
        {.title = question,
            .text = question,
            .informativeText = confirmationText(*planned) + QStringLiteral("\n\n")
                + tr("Files already in the library stay as they are."),
            .confirmLabel = tr("Restore"),
            .cancelLabel = tr("Cancel")},
        [this, run = std::move(run), paths = std::move(paths)](bool confirmed) {
            if (confirmed)
                restore(run, paths);
            else
                showStatus(tr("Nothing restored."));
        });
}

QCoro::Task<> RecoverDeletedFilesView::restore(std::string run, std::vector<std::string> paths)
{
    const QPointer<RecoverDeletedFilesView> self(this);
    QCoro::Task<std::optional<std::vector<std::string>>> restoring
        = runRestore(std::move(run), std::move(paths), false, tr("Restoring\u2026"));
    // The count shown below comes from this run's own result, so it can differ from the number in
    // the question if the library changed in between.
    const auto restored = co_await std::move(restoring);
    if (self && restored)
        showStatus(tr("Restored %1 to the library.").arg(fileCount(restored->size())));
}

void RecoverDeletedFilesView::showFailure(const std::exception_ptr& error)
{
    // Unlocks the sheet first; if it stayed marked as working, `reject` would keep refusing to
    // close it.
    setWorking(false);
    showStatus(QString::fromStdString(FlowError::from(error).message), true);
}

void RecoverDeletedFilesView::showStatus(const QString& status, bool failed)
{
    m_status->setText(status);
    if (failed) {
        QPalette colours = m_status->palette();
        // The failure colour is written into the label's own palette under `WindowText`. It stays
        // there afterwards, but ordinary messages draw with `PlaceholderText` and so do not pick
        // it up.
        colours.setColor(QPalette::WindowText, AppDesign::failure(palette()));
        m_status->setPalette(colours);
    }
    m_status->setForegroundRole(failed ? QPalette::WindowText : QPalette::PlaceholderText);
}

void RecoverDeletedFilesView::setWorking(bool working)
{
    // Set before `updateRestoreButton` runs below, since that reads the flag.
    m_isWorking = working;
    m_activity->setVisible(working);
    m_runs->setEnabled(!working);
    m_files->setEnabled(!working);
    m_close->setEnabled(!working);
    updateRestoreButton();
    // Disabled controls drop the focus; it goes back where the next step is.
    if (!working && !isAncestorOf(QApplication::focusWidget()))
        (m_runs->count() > 0 ? static_cast<QWidget*>(m_runs) : m_close)->setFocus(Qt::OtherFocusReason);
}

void RecoverDeletedFilesView::updateRestoreButton()
{
    // Needs all three: no action in progress, a run to restore from and at least one selected
    // item. Called whenever one of them changes, from `setWorking`, `showRun` and the tree's
    // selection signal.
    m_restore->setEnabled(!m_isWorking && chosenRun() && !m_files->selectedItems().isEmpty());
}

} // namespace vellora
