#pragma once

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

/// The test's environment, with the command's settings kept under `configurationHome`.
inline QProcessEnvironment commandEnvironment(const std::filesystem::path& configurationHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configurationHome.string()));
    return environment;
}

/// Runs the real command to its end while this process's event loop runs, so that a stand-in
/// service of the test can answer it. Its exit status, or -1 when it did not end in two minutes.
inline int runBuiltCommand(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess command;
    command.setProcessEnvironment(environment);
    command.start(QString::fromStdString(builtCommand().string()), arguments);
    if (!QTest::qWaitFor([&] { return command.state() == QProcess::NotRunning; }, 120000))
        return -1;
    return command.exitCode();
}

} // namespace vellora::testing
