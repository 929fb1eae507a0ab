/*
 * Checks which folder a picker starts in, using a temporary home folder and environment variables
 * in place of the real desktop settings. The library picker follows the desktop's music folder
 * once that exists; the destination picker falls back to the home folder.
 */
#include "app/FolderPickerStart.h"

#include "TemporaryFolder.h"

#include <QDir>
#include <QTest>
#include <fstream>

namespace vellora {

using namespace testing;

/// The library's picker opened in the working folder, wherever the program was started.
class FolderPickerStartTest : public QObject {
    Q_OBJECT

    TemporaryFolder m_home;

private slots:
    // Qt Test calls init() before each test function, so the environment is in place before a
    // start folder is asked for.
    void init()
    {
        qputenv("HOME", QByteArray::fromStdString(m_home.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((m_home.path() / ".config").string()));
        qputenv("USER", "nobody-with-drives");
    }

    void theLibraryPickerOpensInTheDesktopsMusicFolder()
    {
        m_home.makeFolder(".config");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(m_home.path() / ".config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
        // The setting already names Musik, but the folder is not there yet, so the answer is still
        // the home folder.
        QCOMPARE(folderPickerStart(false), QDir::homePath());
        m_home.makeFolder("Musik");
        QCOMPARE(folderPickerStart(false), QString::fromStdString((m_home.path() / "Musik").string()));
    }

    void aDestinationPickerWithoutMountedDrivesOpensAtHome()
    {
        QCOMPARE(folderPickerStart(true), QString::fromStdString(m_home.path().string()));
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::FolderPickerStartTest)
#include "FolderPickerStartTest.moc"
