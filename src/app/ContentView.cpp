/*
 * Builds the main window's page and ties it to the view model it owns. The constructor lays out
 * the header, outcome banner, five rows and status lines inside a scroll area, then creates the
 * progress sheet, and only then connects the model's signals and renders for the first time.
 * Clicks travel from the rail buttons and links to the model or to a presenting method, and the
 * model answers with signals that lead back to the render methods. Labels whose content changes
 * are therefore built empty and kept as members. An event filter makes each row's title behave as
 * part of its rail button, and the first show sets the focus and starts the status refreshes.
 */
#include "ContentView.h"

#include "FolderPickerStart.h"
#include "config/DestinationTitle.h"
#include "platform/desktop/ProgramFolder.h"
#include "views/ActivityIndicator.h"
#include "views/AppDesign.h"
#include "views/AppRailButton.h"
#include "views/AppSectionHeader.h"
#include "views/AppThinProgressBar.h"
#include "views/ElidedLabel.h"
#include "views/FocusReturn.h"
#include "views/LinkButton.h"
#include "views/PlainText.h"
#include "views/ProgressLogModel.h"
#include "views/Sheet.h"
#include "views/SummaryRowsView.h"
#include "views/SymbolLabel.h"
#include "views/SyncProgressView.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace vellora {

namespace {

using AppDesign::TextStyle;
using Field = SyncViewModel::Field;

// The label has no parent yet. It belongs to the caller until a layout that is installed on a
// widget takes it in, which is what the builders below do with it.
QLabel* styledLabel(const QString& content, TextStyle style, bool semibold = false, bool monospaced = false)
{
    auto* label = new QLabel(content);
    showAsPlainText(label);
    QFont font = AppDesign::font(style, monospaced);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Selection is left to the caller: the path lines ask for it so that a path can be copied, while
// the status and history lines do not.
ElidedLabel* detailLine(Qt::TextElideMode mode, bool selectable)
{
    auto* label = new ElidedLabel(mode);
    label->setFont(AppDesign::font(TextStyle::caption, true));
    AppDesign::showAsSecondary(label);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

/// A symbol followed by a text, as the preview's one-line states show them.
QWidget* symbolRow(const QString& symbol, SymbolLabel::Colour colour, QLabel* label)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Aligned to the top, the symbol stays beside the first line when the text wraps over several.
    // The label takes all the remaining width through its stretch of 1.
    layout->addWidget(new SymbolLabel(symbol, colour, 15), 0, Qt::AlignTop);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

// Returned without a parent, so the caller has to hand it to a widget or to another layout.
// Widgets added before that get their parent at that moment.
QVBoxLayout* column(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

/// A row of the page: the rail button, then its column of text.
QWidget* railRow(AppRailButton* rail, QLayout* texts, Qt::Alignment alignment)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppDesign::railSpacing);
    // The alignment decides where the button sits beside taller text: centred for rows of a few
    // lines, at the top for the preview and sync rows, whose height changes with their state, so
    // that the button stays near the title.
    layout->addWidget(rail, 0, alignment);
    // Adding the column here also makes the row the parent of every widget already in it.
    layout->addLayout(texts, 1);
    return row;
}

/// Where a row says why its run failed: selectable, to copy a path from it.
QLabel* failureLabel(const QString& name)
{
    auto* label = new QLabel;
    showAsPlainText(label);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// Runs the dialog modally and returns only once the user has answered. Cancelling gives an empty
// string, which is turned into nullopt so that callers cannot mistake it for a path.
std::optional<std::string> nativeFolderPicker(QWidget* parent, const QString& title, bool mayCreateFolders)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    // With ReadOnly the dialog offers no way to create or rename folders, so a folder that has to
    // exist already can only be picked, not made.
    if (!mayCreateFolders)
        options |= QFileDialog::ReadOnly;
    const QString folder
        = QFileDialog::getExistingDirectory(parent, title, folderPickerStart(mayCreateFolders), options);
    if (folder.isEmpty())
        return std::nullopt;
    // toStdString encodes the path as UTF-8.
    return folder.toStdString();
}

/// The progress sheet: while work runs, Escape and the window's close button ask whether to
/// stop it instead of closing.
class ProgressSheet : public QDialog {
public:
    ProgressSheet(std::function<bool()> mayClose, std::function<void()> askToStop, QWidget* parent)
        : QDialog(parent)
        , m_mayClose(std::move(mayClose))
        , m_askToStop(std::move(askToStop))
    {
    }

    // QDialog sends both Escape and a close request for a visible dialog through reject(), so this
    // one override covers them. While closing is refused the base is not called: the sheet stays
    // visible and rejected() is not emitted.
    void reject() override
    {
        if (m_mayClose())
            QDialog::reject();
        else
            m_askToStop();
    }

private:
    // Asked again on each attempt to close, so the answer follows the state of the work at that
    // moment and not the state when the sheet was built.
    std::function<bool()> m_mayClose;
    std::function<void()> m_askToStop;
};

// Works in logical pixels on a pixmap of device pixels. An icon of 40 logical pixels at a ratio of
// 2, for example, is held in 80 by 80 device pixels, and the clip path and the drawing still use
// 40.
QPixmap roundedAppIcon(qreal devicePixelRatio)
{
    const int size = AppDesign::appIconSize;
    QPixmap icon = QIcon(QStringLiteral(":/icons/vellora-sync.svg")).pixmap(QSize(size, size), devicePixelRatio);
    QPixmap rounded(icon.size());
    // Has to be set before the painter is opened, because the painter takes its scale from the
    // pixmap. Without it the icon would cover only part of the result on a high-density screen.
    rounded.setDevicePixelRatio(icon.devicePixelRatio());
    // A new QPixmap holds undefined content. The clip below leaves the corners unpainted, so they
    // have to be made transparent first.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, size, size), AppDesign::appIconCornerRadius, AppDesign::appIconCornerRadius);
    painter.setClipPath(corners);
    painter.drawPixmap(0, 0, icon);
    return rounded;
}

} // namespace

// The model is moved into m_model first, and the later initializers read m_model, since the
// parameter is empty by then. This relies on m_model being declared before the members that use it
// in the class.
ContentView::ContentView(std::unique_ptr<SyncViewModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_chooseFolder([this](const QString& title, bool mayCreateFolders) {
        return nativeFolderPicker(this, title, mayCreateFolders);
    })
    , m_refreshedDestination(m_model->configuration().destination.id)
    , m_scheduleCommand(ProgramFolder::ofThisProgram().auxiliaryExecutable("vellora-sync-cli"))
{
    setMinimumSize(760, 320);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(
        AppDesign::pageMargin, AppDesign::pageMargin, AppDesign::pageMargin, AppDesign::pageMargin + 12);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addSpacing(24);
    m_outcomeBanner = new OutcomeBanner;
    layout->addWidget(m_outcomeBanner);
    layout->addSpacing(23);
    layout->addWidget(buildRows());
    layout->addSpacing(24);
    // Takes up the spare height, so the status lines rest at the bottom edge when the window is
    // taller than the content.
    layout->addStretch();
    layout->addWidget(buildStatusLines());

    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    // Lets the page grow with the viewport. Without it the page would keep its own size, and
    // neither the stretch above the status lines nor the wrapping labels would follow the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: it shows no ring, and it scrolls to whichever control has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(tr("Vellora Sync"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    m_log = new ProgressLogModel(m_model->progressLines(), this);
    // The sheet may close only while the model is not busy. Otherwise the attempt turns into the
    // question whether to stop the run.
    auto* sheet = new ProgressSheet([this] { return !m_model->isBusy(); }, [this] { presentStopConfirmation(); }, this);
    sheet->setWindowTitle(tr("Progress"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(700, 420);
    sheet->resize(800, 520);
    m_progressFocus = new FocusReturn(sheet);
    // The callback calls into this object, so it must not outlive it. The destructor clears it for
    // that reason.
    m_progressFocus->preferWhenClosed([this] { return outcomeToFocus(); });
    addSheetShortcuts(sheet);
    m_progressSheet = sheet;
    // The view gets its actions as callbacks and does not know the model through them. Closing
    // clears the model's flag instead of hiding the sheet directly, so the model stays the one
    // place that says whether progress is shown.
    m_progressView = new SyncProgressView({
        .stop = [this] { m_model->stop(); },
        .askToStop = [this] { presentStopConfirmation(); },
        .close = [this] { m_model->setShowProgress(false); },
        .tryAgain = [this] { m_model->startCheck(); },
        .chooseAnotherDestination =
            [this] {
                // The progress flag is cleared before the picker is asked for, because the sheet
                // is modal to this window and would otherwise block what opens in it.
                m_model->setShowProgress(false);
                showDestinationPicker();
            },
    });
    m_progressView->setLog(m_log);
    connect(m_progressView->restoreButton(), &QPushButton::clicked, this, &ContentView::presentRestoreConfirmation);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(m_progressView);
    // QDialog::reject() has already hidden the sheet by the time this runs. The flag has to
    // follow, or the model would still claim that the sheet is shown.
    connect(sheet, &QDialog::rejected, this, [this] { m_model->setShowProgress(false); });

    // The runs these start disable them before the sheet opens.
    for (AppRailButton* rail : {m_indexRail, m_checkRail, m_syncRail})
        connect(rail, &AppRailButton::clicked, this, [this, rail] { m_progressFocus->openedBy(rail); });

    // Connected after all widgets exist, so a change reported by the model never reaches a render
    // method with a null widget pointer.
    connect(m_model.get(), &SyncViewModel::fieldChanged, this, &ContentView::render);
    connect(m_model.get(), &SyncViewModel::progressLinesAppended, m_log, &ProgressLogModel::linesAppended);
    connect(m_model.get(), &SyncViewModel::progressLinesReplaced, m_log, &ProgressLogModel::reload);
    connect(m_model.get(), &SyncViewModel::operationFinished, this, &ContentView::notifyOutcomeWhenAway);
    // The order matters: the banner and the sheet are brought up to date with the finished run
    // first, and only then may the focus move to what they show.
    connect(m_model.get(), &SyncViewModel::operationFinished, this, [this] {
        renderOutcome();
        renderProgressSheet();
        focusOutcomeWhenInSight();
    });
    connect(m_outcomeBanner, &OutcomeBanner::actionTriggered, this, [this] { m_model->setShowProgress(true); });
    // Keeps the outcome itself and not just a flag, so a later, different outcome can be told
    // apart from the one that was dismissed.
    connect(m_outcomeBanner, &OutcomeBanner::dismissed, this, [this] { m_dismissedOutcome = m_model->outcome(); });
    // The signals report only changes from here on, so the state the model already has must be
    // drawn once by hand.
    render(Field::configuration);
    renderSchedule();
}

// Members of this class are destroyed before QWidget's destructor deletes the child widgets, the
// sheet among them. A callback left in place would then call outcomeToFocus() on an object that is
// already partly gone.
ContentView::~ContentView()
{
    // The sheet hides as the window's children go, past the point the window can be asked.
    m_progressFocus->preferWhenClosed(nullptr);
}

QWidget* ContentView::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppDesign::railSpacing);

    auto* help = new QToolButton;
    help->setObjectName(QStringLiteral("help"));
    help->setAutoRaise(true);
    // The same size as a rail button, and the same spacing in the row, so the icon lines up with
    // the column of rail buttons below it.
    help->setFixedSize(AppDesign::railWidth, AppDesign::railHeight);
    help->setIconSize(QSize(AppDesign::appIconSize, AppDesign::appIconSize));
    help->setIcon(roundedAppIcon(devicePixelRatioF()));
    help->setCursor(Qt::PointingHandCursor);
    help->setToolTip(tr("Vellora Sync Help (F1)"));
    help->setAccessibleName(tr("Vellora Sync Help"));
    // The border is there at all times, merely transparent. Focus changes only its colour, so the
    // icon does not shift by two pixels when the button is tabbed to.
    help->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 8px; "
                                       "background: transparent; }"
                                       "QToolButton:focus { border-color: palette(highlight); }"));
    connect(help, &QToolButton::clicked, this, &ContentView::presentHelp);
    row->addWidget(help);

    row->addWidget(styledLabel(tr("Vellora Sync"), TextStyle::largeTitle, true));
    row->addStretch();
    auto* licenses = new LinkButton(tr("Third-Party Licenses\u2026"));
    licenses->setObjectName(QStringLiteral("licenses"));
    licenses->setAccessibleName(tr("Third-Party Licenses"));
    connect(licenses, &LinkButton::clicked, this, &ContentView::presentLicenses);
    row->addWidget(licenses);
    row->addWidget(buildMainMenu());
    return header;
}

// Each row follows the same steps: create the rail button, fill a column with the section header,
// the title bound to that button and the detail widgets, then join the two with railRow(). The
// button has to exist before actingAs() is called with it. Widgets that are shown, hidden or
// filled later are kept in members.
QWidget* ContentView::buildRows()
{
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppDesign::sectionSpacing);

    m_sourceRail = new AppRailButton(QStringLiteral("arrow.left"), tr("Choose Source"));
    // Eliding in the middle keeps both ends of a long path readable, the root as well as the
    // folder's own name.
    m_sourcePath = detailLine(Qt::ElideMiddle, true);
    auto* source = column(AppDesign::sectionContentSpacing);
    source->addWidget(new AppSectionHeader(tr("Source")));
    source->addWidget(actingAs(m_sourceRail, styledLabel(tr("Music Library"), TextStyle::title3, true)));
    source->addWidget(m_sourcePath);
    m_sourceHint = styledLabel(tr("Start here: choose the folder that holds your music library."), TextStyle::body);
    m_sourceHint->setObjectName(QStringLiteral("sourceHint"));
    AppDesign::showAsSecondary(m_sourceHint);
    source->addWidget(m_sourceHint);
    layout->addWidget(railRow(m_sourceRail, source, Qt::AlignVCenter));
    connect(m_sourceRail, &AppRailButton::clicked, this, &ContentView::chooseSourceFolder);

    m_indexRail = new AppRailButton(QStringLiteral("doc.text.magnifyingglass"), tr("Create Index in Source Library"));
    m_indexStatus = detailLine(Qt::ElideRight, false);
    auto* index = column(AppDesign::sectionContentSpacing);
    index->addWidget(new AppSectionHeader(tr("Library Index")));
    index->addWidget(actingAs(m_indexRail, styledLabel(tr("Create index in source library"), TextStyle::title3, true)));
    index->addWidget(m_indexStatus);
    m_indexFailureText = failureLabel(QStringLiteral("indexFailure"));
    // Both parts are kept: the row to show or hide symbol and text together, the label inside it
    // to set the message.
    m_indexFailure = symbolRow(QStringLiteral("exclamationmark.triangle.fill"), AppDesign::failure, m_indexFailureText);
    index->addWidget(m_indexFailure);
    layout->addWidget(railRow(m_indexRail, index, Qt::AlignVCenter));
    connect(m_indexRail, &AppRailButton::clicked, m_model.get(), &SyncViewModel::createSourceIndex);

    m_destinationRail = new AppRailButton(QStringLiteral("arrow.right"), tr("Choose Destination"));
    m_destinationTitle = styledLabel(QString(), TextStyle::title3, true);
    m_destinationFileSystem = styledLabel(QString(), TextStyle::body);
    m_destinationFileSystem->setObjectName(QStringLiteral("destinationFileSystem"));
    AppDesign::showAsSecondary(m_destinationFileSystem);
    auto* destinationName = new QHBoxLayout;
    destinationName->setSpacing(8);
    // The two labels use different font sizes, so they are aligned on their baselines. The stretch
    // goes to the file system label, which keeps the clickable title no wider than it needs to be.
    destinationName->addWidget(actingAs(m_destinationRail, m_destinationTitle), 0, Qt::AlignBaseline);
    destinationName->addWidget(m_destinationFileSystem, 1, Qt::AlignBaseline);
    m_destinationLocation = detailLine(Qt::ElideMiddle, true);
    m_destinationHistory = detailLine(Qt::ElideRight, false);
    m_destinationHistory->setObjectName(QStringLiteral("destinationHistory"));
    m_destinationContents = detailLine(Qt::ElideRight, false);
    m_destinationContents->setObjectName(QStringLiteral("destinationContentsVerified"));
    m_verifyContents = new LinkButton(tr("Verify Contents\u2026"));
    m_verifyContents->setObjectName(QStringLiteral("verifyContents"));
    m_verifyContents->setFont(AppDesign::font(TextStyle::caption));
    // The accessible name leaves out the ellipsis of the visible text. The other links in this row
    // do the same.
    m_verifyContents->setAccessibleName(tr("Verify Contents"));
    connect(m_verifyContents, &LinkButton::clicked, this, &ContentView::presentVerificationConfirmation);
    m_recover = new LinkButton(tr("Recover Deleted Files\u2026"));
    m_recover->setObjectName(QStringLiteral("recoverDeletedFiles"));
    m_recover->setFont(AppDesign::font(TextStyle::caption));
    m_recover->setAccessibleName(tr("Recover Deleted Files"));
    connect(m_recover, &LinkButton::clicked, this, &ContentView::presentRecovery);
    m_destinationSettings = new LinkButton(tr("Destination Settings\u2026"));
    m_destinationSettings->setObjectName(QStringLiteral("destinationSettings"));
    m_destinationSettings->setFont(AppDesign::font(TextStyle::caption));
    m_destinationSettings->setAccessibleName(tr("Destination Settings"));
    connect(m_destinationSettings, &LinkButton::clicked, this, &ContentView::presentDestinationSettings);
    // Once the sheet that offered it is closed, the restore stays at hand until the next run.
    m_restoreSources = new LinkButton(tr("Restore from Destination\u2026"));
    m_restoreSources->setObjectName(QStringLiteral("restoreFromDestination"));
    m_restoreSources->setFont(AppDesign::font(TextStyle::caption));
    m_restoreSources->setAccessibleName(tr("Restore from Destination"));
    connect(m_restoreSources, &LinkButton::clicked, this, &ContentView::presentRestoreConfirmation);
    auto* destination = column(AppDesign::sectionContentSpacing);
    destination->addWidget(new AppSectionHeader(tr("Destination")));
    destination->addLayout(destinationName);
    destination->addWidget(m_destinationLocation);
    destination->addWidget(m_destinationHistory);
    destination->addWidget(m_destinationContents);
    auto* destinationActions = new QHBoxLayout;
    destinationActions->setSpacing(16);
    destinationActions->addWidget(m_verifyContents);
    destinationActions->addWidget(m_recover);
    destinationActions->addWidget(m_destinationSettings);
    destinationActions->addWidget(m_restoreSources);
    // Absorbs the leftover width, so the links stay together at the left however many of them are
    // visible.
    destinationActions->addStretch(1);
    destination->addLayout(destinationActions);
    m_minuteTimer = new QTimer(this);
    // Starting before the connection below loses no tick, since the timer fires only from the
    // event loop. Time passing changes no field of the model, so texts that depend on the current
    // time need this tick to be drawn again.
    m_minuteTimer->start(std::chrono::minutes(1));
    connect(m_minuteTimer, &QTimer::timeout, this, [this] {
        renderColumns();
        renderSchedule();
    });
    layout->addWidget(railRow(m_destinationRail, destination, Qt::AlignVCenter));
    connect(m_destinationRail, &AppRailButton::clicked, this, &ContentView::showDestinationPicker);

    m_checkRail = new AppRailButton(QStringLiteral("arrow.triangle.2.circlepath"), tr("Check Synchronization"));
    auto* checkingText = styledLabel(tr("Checking for changes\u2026"), TextStyle::body);
    AppDesign::showAsSecondary(checkingText);
    m_checking = new QWidget;
    auto* checkingRow = new QHBoxLayout(m_checking);
    checkingRow->setContentsMargins(0, 0, 0, 0);
    checkingRow->setSpacing(8);
    checkingRow->addWidget(new ActivityIndicator);
    checkingRow->addWidget(checkingText, 1);
    // A refusal can list paths to find and rename; the page scrolls to the end of a long one.
    m_previewErrorText = failureLabel(QStringLiteral("previewError"));
    m_previewError = symbolRow(QStringLiteral("exclamationmark.triangle.fill"), AppDesign::failure, m_previewErrorText);
    m_followDrive = new QPushButton(tr("Use It"));
    m_followDrive->setObjectName(QStringLiteral("followDrive"));
    // Placed inside the error row, the button disappears together with it. The message keeps the
    // stretch, so the button takes only its natural width.
    m_previewError->layout()->addWidget(m_followDrive);
    connect(m_followDrive, &QPushButton::clicked, m_model.get(), &SyncViewModel::followDrive);
    m_ready = styledLabel(tr("Ready to check for changes"), TextStyle::body);
    AppDesign::showAsSecondary(m_ready);
    auto* upToDateText = new QLabel(tr("Music files are up to date"));
    AppDesign::showAsSecondary(upToDateText);
    m_upToDate = symbolRow(QStringLiteral("checkmark.circle.fill"), AppDesign::secondary, upToDateText);
    m_previewSummary = new SummaryRowsView;
    m_previewSummary->setObjectName(QStringLiteral("previewSummary"));
    // Once a synchronization ran, the counts are what the destination was, not what it is.
    m_previewBefore = styledLabel(tr("Before the last synchronization:"), TextStyle::caption);
    m_previewBefore->setObjectName(QStringLiteral("previewBefore"));
    AppDesign::showAsSecondary(m_previewBefore);
    auto* preview = column(12);
    preview->addWidget(new AppSectionHeader(tr("Sync Preview")));
    preview->addWidget(actingAs(m_checkRail, styledLabel(tr("Check Synchronization"), TextStyle::title3, true)));
    // The casts give all elements one type, which the braced list needs for its deduction. The
    // widgets are stacked in this order, and those that are hidden take up no room.
    for (QWidget* state : {m_checking, m_previewError, static_cast<QWidget*>(m_ready), m_upToDate,
             static_cast<QWidget*>(m_previewBefore), static_cast<QWidget*>(m_previewSummary)})
        preview->addWidget(state);
    layout->addWidget(railRow(m_checkRail, preview, Qt::AlignTop));
    connect(m_checkRail, &AppRailButton::clicked, m_model.get(), [this] { m_model->startCheck(); });

    m_syncRail = new AppRailButton(QStringLiteral("play.circle"), tr("Start Synchronization"));
    m_syncCounter = styledLabel(QString(), TextStyle::caption, false, true);
    m_syncCounter->setObjectName(QStringLiteral("syncCounter"));
    m_syncBar = new AppThinProgressBar;
    m_syncBar->setAccessibleName(tr("Synchronization progress"));
    m_syncBar->setObjectName(QStringLiteral("syncBar"));
    m_phaseTitle = styledLabel(QString(), TextStyle::caption);
    m_phaseTitle->setObjectName(QStringLiteral("phaseTitle"));
    AppDesign::showAsSecondary(m_phaseTitle);
    m_completedSummary = new SummaryRowsView;
    m_completedSummary->setObjectName(QStringLiteral("completedSummary"));
    auto* sync = column(10);
    auto* syncHeader = new QHBoxLayout;
    syncHeader->addWidget(new AppSectionHeader(tr("Sync")), 0, Qt::AlignBaseline);
    syncHeader->addStretch();
    syncHeader->addWidget(m_syncCounter, 0, Qt::AlignBaseline);
    sync->addLayout(syncHeader);
    sync->addWidget(actingAs(m_syncRail, styledLabel(tr("Start Synchronization"), TextStyle::title3, true)));
    sync->addWidget(m_syncBar);
    sync->addWidget(m_phaseTitle);
    m_syncFailureText = failureLabel(QStringLiteral("syncFailure"));
    m_syncFailure = symbolRow(QStringLiteral("exclamationmark.triangle.fill"), AppDesign::failure, m_syncFailureText);
    sync->addWidget(m_syncFailure);
    // Adds to the column's own spacing of 10, setting the summary slightly apart from the lines
    // about the run.
    sync->addSpacing(2);
    sync->addWidget(m_completedSummary);
    m_scheduleNote = styledLabel(QString(), TextStyle::caption2);
    m_scheduleNote->setObjectName(QStringLiteral("scheduleNote"));
    AppDesign::showAsSecondary(m_scheduleNote);
    sync->addWidget(m_scheduleNote);
    layout->addWidget(railRow(m_syncRail, sync, Qt::AlignTop));
    // A click starts nothing yet. It only sets the model's flag for the confirmation, unlike the
    // check and index buttons, which start their runs directly.
    connect(m_syncRail, &AppRailButton::clicked, this, [this] { m_model->setShowSyncConfirmation(true); });
    return rows;
}

QWidget* ContentView::buildStatusLines()
{
    auto* lines = new QWidget;
    auto* layout = column(3);
    // Installing the layout hands it to the widget, which also becomes the parent of the two
    // labels added below. Both are empty until a render fills them.
    lines->setLayout(layout);
    m_localStatus = styledLabel(QString(), TextStyle::caption2, false, true);
    m_localStatus->setObjectName(QStringLiteral("localRsyncStatus"));
    m_localStatus->setToolTip(tr("Vellora Sync uses this external local rsync executable."));
    m_remoteStatus = styledLabel(QString(), TextStyle::caption2, false, true);
    m_remoteStatus->setObjectName(QStringLiteral("remoteRsyncStatus"));
    layout->addWidget(m_localStatus);
    layout->addWidget(m_remoteStatus);
    return lines;
}

// Returns the title so that the call can be nested where the title is added to a layout. Both
// objects must live as long as this view can receive their events, because the map holds plain
// pointers to them.
QLabel* ContentView::actingAs(AppRailButton* rail, QLabel* title)
{
    title->setCursor(Qt::PointingHandCursor);
    // One filter watches both sides for different reasons: the title for clicks to pass on, the
    // button for changes of its enabled state.
    title->installEventFilter(this);
    rail->installEventFilter(this);
    m_titleRails.emplace(title, rail);
    return title;
}

// A row's bold title is part of its button: a click on it is a click on the button, and it
// looks unavailable when the button is.
bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    // The map is keyed by title, so finding the title of a button means going through the values.
    // With one entry per row this stays cheap. The event is not consumed, so the button still
    // handles it itself.
    if (event->type() == QEvent::EnabledChange)
        for (const auto& [title, rail] : m_titleRails)
            if (rail == watched) {
                // The cast holds because actingAs() is the only place that adds keys, and it adds
                // only labels.
                auto* label = static_cast<QLabel*>(title);
                label->setEnabled(rail->isEnabled());
                label->setCursor(rail->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
            }
    // The lookup finds titles only. A release on the rail button itself is not in the map as a key
    // and goes on to the button, so one click is never counted twice. A title whose button is
    // disabled also falls through and does nothing here.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        if (const auto rail = m_titleRails.find(watched); rail != m_titleRails.end() && rail->second->isEnabled()) {
            // click() emits the same signals as a press on the button, so whatever is connected to
            // clicked runs from the title too. Returning true ends the handling of the release.
            rail->second->click();
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

// Colours worked out from the palette follow a switch between light and dark.
void ContentView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Qt can deliver change events before the page is built. m_localStatus is set by
    // buildStatusLines(), the last of the page's builders to run, so a non-null value means that
    // the header and the rows exist as well.
    if (event->type() == QEvent::PaletteChange && m_localStatus)
        render(Field::configuration);
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window gets a show event each time it is shown again, for instance after being minimized.
    // Returning here keeps the focus where the user left it and avoids repeating the refreshes.
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    // The focus starts where the next step is: the library first, then the destination.
    const SyncConfiguration& configuration = m_model->configuration();
    // The source is tested first, so an empty source path wins even when a destination is set.
    // With a source but still the default destination the focus goes to the destination button,
    // and with both chosen it goes to the check button.
    if (configuration.sourcePath.empty())
        m_sourceRail->setFocus(Qt::OtherFocusReason);
    else if (configuration.destination == DestinationProfile::defaultDestination())
        m_destinationRail->setFocus(Qt::OtherFocusReason);
    else
        m_checkRail->setFocus(Qt::OtherFocusReason);
    // These wait for the first show and not the constructor, so a view that is built but never
    // shown does not trigger them. They run after the focus is set, and their results arrive
    // through the model.
    m_model->refreshLocalRsyncStatus();
    m_model->refreshRemoteRsyncStatus();
    m_model->refreshSourceIndexOnDisk();
}

} // namespace vellora
