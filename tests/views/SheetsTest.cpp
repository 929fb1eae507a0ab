/*
 * Drives two Qt widgets the way a user would, with clicks, keys and scrolling, and checks what
 * they show. The licence tests find each text by its label's object name, first with the default
 * source and then with a temporary folder. The progress tests push state into the view by direct
 * calls and log lines through a model over a list the test itself owns. Each slot builds its own
 * widgets, so no state passes between tests.
 */
#include "TemporaryFolder.h"
#include "views/ActivityIndicator.h"
#include "views/AppThinProgressBar.h"
#include "views/PlainText.h"
#include "views/ProgressLogModel.h"
#include "views/SyncProgressView.h"
#include "views/SyncThirdPartyLicensesView.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace vellora {

using namespace testing;

/// The licences sheet and the progress sheet.
class SheetsTest : public QObject {
    Q_OBJECT

    static QString shownText(const SyncThirdPartyLicensesView& sheet, const char* resource)
    {
        // Relies on each label's object name being equal to the file name of its text.
        return sheet.findChild<QLabel*>(resource)->text();
    }

private slots:
    void licencesComeFromTheResources()
    {
        SyncThirdPartyLicensesView sheet;
        QVERIFY(shownText(sheet, "NOTICE.md").contains("rsync"));
        QVERIFY(shownText(sheet, "COPYING").contains("GNU GENERAL PUBLIC LICENSE"));
        QVERIFY(shownText(sheet, "popt-COPYING").contains("popt"));
        QVERIFY(shownText(sheet, "zlib-LICENSE").contains("zlib"));
        QVERIFY(sheet.minimumWidth() >= 680 && sheet.minimumHeight() >= 560);
    }

    void aMissingOrUndecodableLicenceSaysSoAlone()
    {
        TemporaryFolder folder;
        writeFile(folder.path() / "NOTICE.md", "Our notice");
        // The bytes FF and FE never occur in valid UTF-8, so this file exists but cannot be
        // decoded. COPYING is not written at all, which covers the other cause of the fallback
        // text.
        writeFile(folder.path() / "popt-COPYING", "popt licence \xFF\xFE");
        writeFile(folder.path() / "zlib-LICENSE", "zlib licence");
        SyncThirdPartyLicensesView sheet(QString::fromStdString(folder.path().string()));
        QCOMPARE(shownText(sheet, "NOTICE.md"), QString("Our notice"));
        QCOMPARE(shownText(sheet, "COPYING"), QString("License text unavailable."));
        QCOMPARE(shownText(sheet, "popt-COPYING"), QString("License text unavailable."));
        QCOMPARE(shownText(sheet, "zlib-LICENSE"), QString("zlib licence"));
    }

    void escapeClosesTheLicencesAsDoneDoes()
    {
        SyncThirdPartyLicensesView sheet;
        sheet.show();
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
        sheet.show();
        // Looks up by type alone, so it depends on Done being the button found first.
        sheet.findChild<QPushButton*>()->click();
        QVERIFY(!sheet.isVisible());
    }

    void progressSheetStates()
    {
        // The view's callbacks hold references to these counters, so they are declared before it
        // and outlive it.
        int stops = 0;
        int asks = 0;
        int closes = 0;
        SyncProgressView view({.stop = [&] { ++stops; }, .askToStop = [&] { ++asks; }, .close = [&] { ++closes; }});
        // The view's own show overload hides the base one, hence the qualified call. Children
        // report isVisible() only once their window is shown.
        view.QWidget::show();

        view.show("Checking for changes\u2026", true, std::nullopt, std::nullopt);
        QVERIFY(view.activityIndicator()->isVisible());
        QVERIFY(view.stopButton()->isVisible() && !view.closeButton()->isVisible());
        QVERIFY(!view.progressBlock()->isVisible());

        // With no detail text the label falls back to the percentage, rounded down: 0.375 is 37.5
        // percent and gives 37%.
        view.show("Synchronizing\u2026", true, 0.375, std::nullopt);
        QVERIFY(!view.activityIndicator()->isVisible());
        QVERIFY(view.progressBlock()->isVisible());
        QCOMPARE(view.progressLabel()->text(), QString("37%"));
        QCOMPARE(view.progressBar()->fraction(), 0.375);
        view.show("Synchronizing\u2026", true, 0.375, QString("3 / 8 files"));
        QCOMPARE(view.progressLabel()->text(), QString("3 / 8 files"));
        view.stopButton()->click();
        QCOMPARE(stops, 1);
        // Space takes a different path from a click: it asks first, and stops staying at 1 proves
        // it does not also stop.
        QTest::keyClick(view.stopButton(), Qt::Key_Space);
        QCOMPARE(asks, 1);
        QCOMPARE(stops, 1);

        view.show("Synchronization completed", false, 1.0, QString("8 files completed"));
        QVERIFY(!view.activityIndicator()->isVisible());
        QVERIFY(!view.progressBlock()->isVisible());
        QVERIFY(!view.stopButton()->isVisible() && view.closeButton()->isVisible());
        QCOMPARE(view.titleLabel()->text(), QString("Synchronization completed"));
        view.closeButton()->click();
        QCOMPARE(closes, 1);
    }

    void theLogFollowsItsLastLine()
    {
        ProgressLines lines;
        for (int index = 0; index < 500; ++index)
            lines.push_back("line " + std::to_string(index));
        ProgressLogModel log(lines);
        SyncProgressView view({});
        view.resize(800, 520);
        view.setLog(&log);
        view.QWidget::show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QScrollBar* scroll = view.log()->verticalScrollBar();
        QCOMPARE(scroll->value(), 0); // nothing moves when the sheet opens on an existing log

        // The list grows before the model is told; the arguments are the first new index, 500, and
        // the number of lines added.
        lines.push_back("line 500");
        log.linesAppended(500, 1);
        // Retries while events run, since scrolling may finish later. The next check rules out a
        // trivial match of 0 with 0.
        QTRY_COMPARE(scroll->value(), scroll->maximum());
        QVERIFY(scroll->maximum() > 0);

        scroll->setValue(0); // the user scrolled up; a new line still brings the end into view
        lines.push_back("line 501");
        log.linesAppended(501, 1);
        QTRY_COMPARE(scroll->value(), scroll->maximum());
        QCOMPARE(log.data(log.index(501), Qt::DisplayRole).toString(), QString("line 501"));
        // The tooltip shows the line literally, whatever markup it seems to hold.
        QCOMPARE(log.data(log.index(501), Qt::ToolTipRole).toString(), plainToolTip(QString("line 501")));

        lines.clear();
        log.reload();
        QCOMPARE(log.rowCount(), 0);
    }
};

} // namespace vellora

QTEST_MAIN(vellora::SheetsTest)
#include "SheetsTest.moc"
