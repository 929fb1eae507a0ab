// Vellora Sync: the application entry and its one window.
#include "BuildSettings.h"
#include "ContentView.h"
#include "WindowPlacement.h"
#include "platform/desktop/ColorSchemeMonitor.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/processes/ChildProcessWatchdog.h"
#include "views/AppStyle.h"

#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace {

constexpr const char* usage
    = "Usage: vellora-sync [options]\n"
      "Opens the Vellora Sync window: choose a music library and a destination (an external drive,\n"
      "a local folder or an SSH server), see what a synchronization would change, then mirror the\n"
      "library with rsync and verify it.\n"
      "\n"
      "Options:\n"
      "  --help                 this text\n"
      "  --version              the version of Vellora Sync\n"
      "\n"
      "Qt's own options, such as -platform and -style, are accepted too. Without a display, use\n"
      "vellora-sync-cli, which shares the window's settings.\n";

// A variable that is set but empty counts as missing. QT_QPA_PLATFORM is enough by itself, since a
// platform such as offscreen needs no display.
bool hasDisplay()
{
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv)
{
    using namespace vellora;
    // Started before anything else, so it already runs when the window's model begins to launch
    // programs.
    ChildProcessWatchdog::start();
    // Answered before Qt starts, so they work without a display.
    const std::string_view firstArgument = argc == 2 ? argv[1] : "";
    // Recognised only as the sole argument: with a second one, argc is 3, firstArgument stays
    // empty and the launch goes on to Qt.
    if (firstArgument == "--help") {
        std::cout << usage;
        return 0;
    }
    if (firstArgument == "--version") {
        std::cout << "vellora-sync " << BuildSettings::version << '\n';
        return 0;
    }
    // Asked before QApplication is constructed, which would abort the process if it could not open
    // a display.
    if (!hasDisplay()) {
        std::cerr << "Vellora Sync needs a display; without one, run it under Xvfb: xvfb-run -a " << argv[0] << '\n';
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora Sync"));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildSettings::version));
    QApplication::setDesktopFileName(QString::fromUtf8(BuildSettings::applicationId));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vellora-sync.svg")));

    // A second launch shows the window that is already open instead of opening another.
    SingleInstance instance(QString::fromUtf8(BuildSettings::applicationId));
    // Leaves only when the first instance was reached; if it does not answer, this launch opens a
    // window of its own.
    if (instance.role() == SingleInstance::Role::later && instance.activateFirst())
        return 0;

    // The desktop's light or dark preference, now and whenever it changes.
    // Always the window's own palettes: the style's own has texts that read below 4.5:1.
    auto* colourScheme = new ColorSchemeMonitor(&application);
    const auto applyScheme
        = [](ColorSchemeMonitor::Scheme scheme) { AppStyle::install(scheme == ColorSchemeMonitor::Scheme::dark); };
    // The signal reports only later changes, so the present scheme is applied by hand, before the
    // window is built.
    applyScheme(colourScheme->scheme());
    QObject::connect(colourScheme, &ColorSchemeMonitor::schemeChanged, applyScheme);

    ContentView window(std::make_unique<SyncViewModel>());
    window.setWindowTitle(QStringLiteral("Vellora Sync"));
    const SettingsStore settings = SettingsStore::standard();
    // Placed before it is shown, so it does not appear at one spot and then jump to another.
    WindowPlacement::restore(window, settings);
    window.show();
    // With the window as context, the connection ends when the window is destroyed.
    QObject::connect(&instance, &SingleInstance::activated, &window, [&window] {
        // Clears the minimized bit alone, so a maximized window comes back maximized.
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    const int status = QApplication::exec();
    // The closed window still exists here, so its geometry can be read. Whether saving worked does
    // not change the exit status.
    WindowPlacement::save(window, settings);
    return status;
}
