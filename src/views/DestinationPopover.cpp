/*
 * Builds a popup column of flat buttons, one for each saved profile and then the actions, and
 * closes itself when one is clicked. Choosing a profile calls select straight after closing, while
 * the other actions go through dismissThen and wait for the event loop. The arrow keys and Return
 * work on the list that entries() collects from the child buttons, so an entry made by addEntry
 * takes part without being registered anywhere.
 */
#include "DestinationPopover.h"

#include "AppDesign.h"
#include "AppSymbol.h"
#include "config/DestinationTitle.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace vellora {

namespace {
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    // A sunken line draws in the palette's light shade: a bright stripe on a dark theme.
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}
} // namespace

DestinationPopover::DestinationPopover(const std::vector<DestinationProfile>& profiles,
    const DestinationProfile& current, const Actions& actions, QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(270);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(3);
    const QColor text = palette().color(QPalette::WindowText);
    for (const DestinationProfile& profile : profiles) {
        QPushButton* entry = addEntry(QString::fromStdString(destinationTitle(profile)), text, profile == current);
        // Profile and callback are captured by value, since the constructor's references may be
        // gone by the time of the click. close() only schedules the deletion, so the captures
        // still exist when select runs.
        connect(entry, &QPushButton::clicked, this, [this, profile, select = actions.select] {
            close();
            select(profile);
        });
    }
    if (!profiles.empty())
        column->addWidget(divider());
    connect(addEntry(tr("Add Remote Location\u2026"), text, false), &QPushButton::clicked, this,
        [this, action = actions.addRemoteLocation] { dismissThen(action); });
    connect(addEntry(tr("Folder or Drive\u2026"), text, false), &QPushButton::clicked, this,
        [this, action = actions.chooseFolderOrDrive] { dismissThen(action); });
    if (current.kind == DestinationKind::remote) {
        column->addWidget(divider());
        connect(addEntry(tr("Remove Current Remote Location\u2026"), AppDesign::failure(palette()), false),
            &QPushButton::clicked, this, [this, action = actions.removeCurrentRemoteLocation] { dismissThen(action); });
    }
}

QPushButton* DestinationPopover::addEntry(const QString& text, const QColor& colour, bool checked)
{
    // The colour enters the style sheet as #AARRGGBB, which keeps the alpha of a translucent
    // shade.
    auto* entry = new QPushButton(text);
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    // The focused entry is highlighted as a menu's is, so the arrow keys show where they are.
    entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 10px; color: %1; }"
                                        "QPushButton:focus { background: palette(highlight); "
                                        "color: palette(highlighted-text); border-radius: 4px; }")
                             .arg(colour.name(QColor::HexArgb)));
    if (checked) {
        entry->setIcon(AppSymbol::pixmap(QStringLiteral("checkmark"), AppDesign::accent(palette()), 14));
        // Mirrors the button, so the check mark stands on the right of the text.
        entry->setLayoutDirection(Qt::RightToLeft);
        entry->setAccessibleDescription(tr("Selected"));
    }
    // Adding to the layout also makes the popover the button's parent, which is how entries()
    // finds it.
    layout()->addWidget(entry);
    return entry;
}

void DestinationPopover::keyPressEvent(QKeyEvent* event)
{
    const QList<QPushButton*> all = entries();
    // Return chooses the focused entry, as in a menu.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focused && all.contains(focused)) {
        focused->click();
        return;
    }
    // An empty list leaves here too, or the remainder below would divide by zero.
    if ((event->key() != Qt::Key_Down && event->key() != Qt::Key_Up) || all.isEmpty()) {
        QFrame::keyPressEvent(event);
        return;
    }
    const qsizetype at = all.indexOf(focused);
    const qsizetype step = event->key() == Qt::Key_Down ? 1 : -1;
    // With four entries, Down from the last gives (3 + 1 + 4) % 4 = 0 and Up from the first (0 - 1
    // + 4) % 4 = 3; adding the size keeps the left side from going negative. With no entry
    // focused, at is -1, and Down starts at the first entry, Up at the last.
    const qsizetype next = at < 0 ? (step > 0 ? 0 : all.size() - 1) : (at + step + all.size()) % all.size();
    all[next]->setFocus(Qt::TabFocusReason);
}

QList<QPushButton*> DestinationPopover::entries() const
{
    return findChildren<QPushButton*>();
}

void DestinationPopover::dismissThen(std::function<void()> action)
{
    close();
    // The timer is tied to the parent, not to the popover, whose deletion could otherwise cancel
    // the action. If the parent is destroyed first, the action is dropped.
    QTimer::singleShot(0, parentWidget(), std::move(action));
}

} // namespace vellora
