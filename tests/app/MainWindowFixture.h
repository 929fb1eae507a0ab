/*
 * Builds a visible main window on a real view model for the tests to work on, and finds its
 * widgets by what a user reads on them. Tests queue folders, act through the model or the widgets,
 * and look up the results here. The lookups return null when nothing matches.
 */
#pragma once

#include "ModelFixture.h"
#include "app/ContentView.h"
#include "views/AppRailButton.h"

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vellora::testing {

/// The main window over the real view model, rsync and temporary folders; the folder pickers
/// answer directly with the folders queued in pickedFolders.
struct MainWindow {
    // The folder and the probe are declared before the view, so they are built first and destroyed
    // last; the services behind the view are made from both.
    TemporaryFolder folder;
    KeepAwakeProbe keepAwake;
    std::vector<std::filesystem::path> pickedFolders;
    std::unique_ptr<ContentView> view;

    explicit MainWindow(std::optional<std::filesystem::path> rsync = BundledRsync::executablePath())
    {
        view = std::make_unique<ContentView>(
            std::make_unique<SyncViewModel>(servicesIn(folder, keepAwake, std::move(rsync))));
        // Hands out the queued folders in order, one per call; an empty queue answers with no
        // folder. The lambda holds this, so a MainWindow must stay where it was built.
        view->setFolderPicker([this](const QString&, bool) -> std::optional<std::string> {
            if (pickedFolders.empty())
                return std::nullopt;
            const std::filesystem::path next = pickedFolders.front();
            pickedFolders.erase(pickedFolders.begin());
            return next.string();
        });
        view->resize(900, 960);
        view->show();
    }

    SyncViewModel& model() { return view->model(); }

    AppRailButton* rail(const char* toolTip) const
    {
        for (auto* button : view->findChildren<AppRailButton*>())
            if (button->toolTip() == toolTip)
                return button;
        return nullptr;
    }

    template <typename Widget> Widget* named(const char* name) const { return view->findChild<Widget*>(name); }

    QPushButton* popoverEntry(const QString& text) const
    {
        for (auto* entry : view->destinationPopover()->entries())
            if (entry->text() == text)
                return entry;
        return nullptr;
    }

    QLabel* label(const QString& text) const
    {
        for (auto* candidate : view->findChildren<QLabel*>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

    bool shows(const QString& text) const
    {
        // Looks at the first label with this text alone; a hidden one found first gives false.
        const QLabel* found = label(text);
        return found && found->isVisible();
    }
};

// The whole text must match, including any ampersand that marks a mnemonic.
inline QAbstractButton* buttonOf(QMessageBox* box, const QString& text)
{
    for (auto* candidate : box->buttons())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

} // namespace vellora::testing
