// The commands that need Qt (for the desktop's bus, and to await their runs), in a module of
// their own that the command line loads only when one of them is asked for (CommandsModule.h).
#include "CommandTable.h"
#include "Commands.h"
#include "CommandsModule.h"
#include "Interrupts.h"
#include "TerminalPrompt.h"
#include "config/RemoteDestinationStore.h"
#include "platform/desktop/SleepInhibitor.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <iostream>

using namespace vellora;
using namespace vellora::cli;

namespace {

/// For the shell's completion: the words that may follow `typed`, one a line.
int printCompletions(const std::vector<std::string>& typed)
{
    const auto savedRemotes = [] {
        std::vector<std::string> names;
        for (const DestinationProfile& profile : RemoteDestinationStore().load())
            names.push_back(profile.name);
        return names;
    };
    for (const std::string& word : completionsAfter(typed, savedRemotes))
        std::cout << word << '\n';
    return completed;
}

} // namespace

int vellora_run_commands(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "--complete")
        return printCompletions(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "help")) {
        std::cout << usageText();
        return completed;
    }
    if (arguments.empty()) {
        std::cerr << usageText();
        return stoppedOrUsage;
    }

    // Ctrl-C stops the running run or pairing, which then ends with its stopped outcome; with
    // nothing running, or at a question, the command ends at once.
    Commands* running = nullptr;
    const auto watcher = watchInterrupts([&running] {
        if (abandonActivePrompt())
            std::_Exit(stoppedOrUsage);
        if (auto* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [&running] {
                    if (!running || !running->stop())
                        QCoreApplication::exit(stoppedOrUsage);
                },
                Qt::QueuedConnection);
    });
    QCoreApplication application(argc, argv);
    SessionServices services = SessionServices::standard();
    services.beginKeepAwake = SleepInhibitor::forVelloraSync;
    Commands commands(std::move(services), std::cout, std::cerr, readAnswer);
    running = &commands;
    QTimer::singleShot(0, &application, [&] {
        QCoro::connect(commands.run(arguments), &application, [](int status) { QCoreApplication::exit(status); });
    });
    const int status = application.exec();
    running = nullptr;
    return status;
}
