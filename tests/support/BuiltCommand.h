#pragma once

#include "cli/CommandsModule.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <filesystem>

namespace vellora::testing {

/// The real command, built beside the test executables.
inline std::filesystem::path builtCommand()
{
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "vellora-sync-cli";
}

/// Copies the built command, with the module it loads, into `folder`, where an rsync stand-in
/// may take the packaged rsync's place; the copied program.
inline std::filesystem::path installBuiltCommand(const std::filesystem::path& folder)
{
    const std::filesystem::path built = builtCommand();
    const std::filesystem::path module = built.parent_path() / cli::commandsModuleName;
    std::filesystem::copy_file(module, folder / module.filename());
    std::filesystem::copy_file(built, folder / built.filename());
    return folder / built.filename();
}

/// The test's environment, with the command's settings kept under `configurationHome`.
inline QProcessEnvironment commandEnvironment(const std::filesystem::path& configurationHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configurationHome.string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((configurationHome / "cache").string()));
    return environment;
}

/// Runs the real command, as `command` is set up to start it, to its end while this process's
/// event loop runs, so that a stand-in service of the test can answer it. Its exit status, or -1
/// when it did not end in two minutes; what it printed on both outputs into `output` when given.
inline int runBuiltCommand(QProcess& command, const QStringList& arguments, QString* output = nullptr)
{
    command.setProcessChannelMode(QProcess::MergedChannels);
    command.start(QString::fromStdString(builtCommand().string()), arguments);
    const bool ended = QTest::qWaitFor([&] { return command.state() == QProcess::NotRunning; }, 120000);
    if (output)
        *output = QString::fromUtf8(command.readAll());
    return ended ? command.exitCode() : -1;
}

/// The same, in `environment`.
inline int runBuiltCommand(
    const QProcessEnvironment& environment, const QStringList& arguments, QString* output = nullptr)
{
    QProcess command;
    command.setProcessEnvironment(environment);
    return runBuiltCommand(command, arguments, output);
}

} // namespace vellora::testing
