#pragma once

#include "config/DestinationProfile.h"

#include <QFrame>
#include <functional>
#include <vector>

class QPushButton;

namespace vellora {

/// The list under the Destination rail button: the saved and current destinations with a
/// check mark on the chosen one, then the ways to add one, and removal for a remote one.
class DestinationPopover : public QFrame {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const DestinationProfile&)> select;
        std::function<void()> addRemoteLocation;
        std::function<void()> chooseFolderOrDrive;
        std::function<void()> removeCurrentRemoteLocation;
    };

    DestinationPopover(const std::vector<DestinationProfile>& profiles, const DestinationProfile& current,
        const Actions& actions, QWidget* parent = nullptr);

    /// Every clickable entry, top to bottom.
    QList<QPushButton*> entries() const;

protected:
    /// Up and Down move through the entries, round the end, as in a menu.
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Closes first, then acts on the next turn of the event loop, so a folder picker, sheet or
    /// dialog opens once the popover is gone.
    void dismissThen(std::function<void()> action);
    QPushButton* addEntry(const QString& text, const QColor& colour, bool checked);
};

} // namespace vellora
