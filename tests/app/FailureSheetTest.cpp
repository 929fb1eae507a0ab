#include "MainWindowFixture.h"
#include "views/SyncProgressView.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// A drive that turned read-only while a large file was copied: the sheet said only
/// "Synchronization failed" and the Sync row carried about 60 lines of progress figures.
class FailureSheetTest : public QObject {
    Q_OBJECT

private slots:
    void aFailureInTheMiddleOfAFileIsSaidInPlainWords()
    {
        TemporaryFolder scripts;
        // The mirror lies beside the script instead of in the window's folder, because its path is
        // written into the script before the window exists.
        const fs::path mirror = scripts.makeFolder("Mirror");
        // rsync's progress line, rewritten with carriage returns, runs into its complaint.
        const std::string failing = "case \" $* \" in *' --no-inc-recursive '*) "
                                    "printf '\\r      1,671,168  55%%    1.47MB/s    0:00:00'; "
                                    "printf 'rsync: [receiver] write failed on \"%s\": Read-only file system (30)\\n' '"
            + (mirror / "Artist/Album A/01 Track.flac").string() + "' >&2; exit 11 ;; esac";
        // The pattern has spaces on both sides, so the case matches --no-inc-recursive as a whole
        // argument and leaves other runs alone. In the script's printf, %% prints one percent
        // sign, so the output holds "55%".
        MainWindow window(makeStandInRsync(scripts.path(), failing));
        QVERIFY(readyToCheck(window.model(), makeLibrary(window.folder.path() / "Music"), mirror));
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));
        window.model().startSynchronization();
        QVERIFY(waitUntilIdle(window.model()));

        SyncProgressView* sheet = window.view->progressView();
        QTRY_VERIFY(sheet->window()->isVisible());
        // rsync complains about ".../Album A/01 Track.flac", while the sentence names the folder,
        // ".../Album A".
        const QString reason
            = QString::fromStdString("The destination is read-only: " + (mirror / "Artist/Album A").string()
                + ". The drive may be locked or mounted read-only; make it writable or choose another destination.");
        QVERIFY(sheet->failureLabel()->isVisible());
        QCOMPARE(sheet->failureLabel()->text(), reason);
        QVERIFY(!sheet->log()->isVisible());
        QVERIFY(sheet->detailsToggle()->isVisible());
        sheet->detailsToggle()->click();
        QVERIFY(sheet->log()->isVisible());
        auto* rowFailure = window.named<QLabel>("syncFailure");
        QCOMPARE(rowFailure->text(), reason);
        // The progress figure shares a line with the complaint, so this would catch a message that
        // took over the whole line.
        QVERIFY(!rowFailure->text().contains("55%"));

        QVERIFY(sheet->otherDestinationButton()->isVisible());
        QVERIFY(sheet->tryAgainButton()->isVisible());
        sheet->tryAgainButton()->click();
        // Try Again begins with a new check, not with the copying, and the old failure disappears
        // as soon as that check starts.
        QVERIFY(window.model().isChecking());
        QVERIFY(!sheet->failureLabel()->isVisible());
        QVERIFY(waitUntilIdle(window.model()));
        QVERIFY(window.model().hasChecked());
    }
};

} // namespace vellora

QTEST_MAIN(vellora::FailureSheetTest)
#include "FailureSheetTest.moc"
