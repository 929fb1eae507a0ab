#include "ExitStatus.h"
#include "ModelFixture.h"
#include "platform/ChildProcess.h"

#include <QTest>
#include <nlohmann/json.hpp>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// Real commands at the same time on the same settings, as a script or a timer runs them beside
/// the window.
class ConcurrentCommandsTest : public QObject {
    Q_OBJECT

    TemporaryFolder m_folder;
    fs::path m_program = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "vellora-sync-cli";

    ChildProcess start(const std::vector<std::string>& arguments) const
    {
        ChildProcess::Options options;
        options.environment
            = {{"HOME", m_folder.path().string()}, {"XDG_CONFIG_HOME", (m_folder.path() / "config").string()}};
        return ChildProcess::start(m_program.string(), arguments, options);
    }

private slots:
    // One update in about ten was lost when each command wrote what it had read before the other.
    void changesMadeAtOnceAreAllKept()
    {
        for (int round = 0; round < 20; ++round) {
            const fs::path source = m_folder.makeFolder("Music " + std::to_string(round));
            const fs::path destination = m_folder.makeFolder("Mirror " + std::to_string(round));
            ChildProcess first = start({"source", source.string()});
            ChildProcess second = start({"destination", destination.string()});
            first.readOutputToEnd();
            second.readOutputToEnd();
            QCOMPARE(first.reap(), int(cli::completed));
            QCOMPARE(second.reap(), int(cli::completed));
            const auto saved
                = nlohmann::json::parse(readFile(m_folder.path() / "config/vellora-sync/VelloraSync.Configuration"));
            QCOMPARE(saved["sourcePath"].get<std::string>(), source.string() + "/");
            QCOMPARE(saved["destination"]["path"].get<std::string>(), destination.string() + "/");
        }
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::ConcurrentCommandsTest)
#include "ConcurrentCommandsTest.moc"
