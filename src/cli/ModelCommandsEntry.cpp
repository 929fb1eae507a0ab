// The commands that run over the application's view model, in a module of their own that the
// command line loads only when one of them is asked for (ModelCommandsModule.h).
#include "CommandTable.h"
#include "Interrupts.h"
#include "ModelCommands.h"
#include "ModelCommandsModule.h"
#include "TerminalPrompt.h"
#include "config/RemoteDestinationStore.h"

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

int vellora_run_model_commands(int argc, char** argv)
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

    // Ctrl-C stops the running flow or pairing, which then ends with its stopped outcome; with
    // nothing running, or at a question, the command ends at once.
    SyncViewModel* model = nullptr;
    const auto watcher = watchInterrupts([&model] {
        if (abandonActivePrompt())
            std::_Exit(stoppedOrUsage);
        if (auto* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [&model] {
                    if (model && model->isPairing())
                        model->stopPairing();
                    else if (model && model->isBusy())
                        model->stop();
                    else
                        QCoreApplication::exit(stoppedOrUsage);
                },
                Qt::QueuedConnection);
    });
    QCoreApplication application(argc, argv);
    SyncViewModel viewModel;
    model = &viewModel;
    ModelCommands commands(viewModel, std::cout, std::cerr, readAnswer);
    QTimer::singleShot(0, &application, [&] {
        QCoro::connect(commands.run(arguments), &application, [](int status) { QCoreApplication::exit(status); });
    });
    const int status = application.exec();
    model = nullptr;
    return status;
}
