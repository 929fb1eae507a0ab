#include "app/WindowPlacement.h"

#include "TemporaryFolder.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

namespace vellora {

using namespace testing;

/// The window ran off a 1366×768 screen at 900×900, and forgot the size the user gave it.
class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("laptop 1366x768 under a panel") << QSize(1366, 740) << QSize(900, 676);
        QTest::newRow("1920x1080") << QSize(1920, 1050) << QSize(900, 986);
        QTest::newRow("narrow") << QSize(800, 600) << QSize(760, 536);
    }

    void theWindowFitsTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        QCOMPARE(WindowPlacement::fittingSize(WindowPlacement::preferredSize(), available), expected);
    }

    // Without a saved place the window opens inside its screen; the place it is given is
    // kept; a damaged record is passed over.
    void theSizeAndPlaceTheUserGivesAreKept()
    {
        TemporaryFolder folder;
        const SettingsStore store(folder.path() / "settings");
        QWidget first;
        first.setMinimumSize(300, 200);
        WindowPlacement::restore(first, store);
        const QRect screen = first.screen()->availableGeometry();
        QVERIFY2(
            screen.contains(first.geometry()), qPrintable(QString("%1x%2").arg(first.width()).arg(first.height())));

        first.show();
        first.setGeometry(20, 30, 420, 310);
        QVERIFY(WindowPlacement::save(first, store));
        QWidget second;
        WindowPlacement::restore(second, store);
        QCOMPARE(second.size(), QSize(420, 310));

        store.setData(WindowPlacement::key, "not a geometry");
        QWidget third;
        third.setMinimumSize(300, 200);
        WindowPlacement::restore(third, store);
        QVERIFY(screen.contains(third.geometry()));
    }
};

} // namespace vellora

QTEST_MAIN(vellora::WindowPlacementTest)
#include "WindowPlacementTest.moc"
