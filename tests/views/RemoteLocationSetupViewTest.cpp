/*
 * Drives the sheet through its own fields and buttons, with lambdas in place of the pairing
 * coroutine and the stop request. The table tests pin how a port is read and which field contents
 * enable Connect. The others start one attempt and check the sheet when it fails, succeeds or is
 * stopped. Attempts that must stay pending poll a local flag between short sleeps, so they advance
 * only while the test runs the event loop.
 */
#include "views/RemoteLocationSetupView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

namespace vellora {

/// The remote location sheet's form rules and its one connection attempt at a time.
class RemoteLocationSetupViewTest : public QObject {
    Q_OBJECT

    /// Shows the sheet with a complete form and presses Connect.
    static void startPairing(RemoteLocationSetupView& sheet)
    {
        // The sheet has to be shown first, since isVisible() is false for any widget in a hidden
        // window and the callers go on to check visibility.
        sheet.show();
        fill(sheet, "NAS", "nas.local", "music", "/srv/music/", "22");
        sheet.passwordField()->setText("secret");
        sheet.connectLocation();
    }

    // Leaves the password alone, so canConnect() also shows that Connect is enabled without one.
    static void fill(RemoteLocationSetupView& sheet, const QString& name, const QString& host, const QString& user,
        const QString& folder, const QString& port)
    {
        sheet.nameField()->setText(name);
        sheet.hostField()->setText(host);
        sheet.userField()->setText(user);
        sheet.folderField()->setText(folder);
        sheet.portField()->setText(port);
    }

private slots:
    void parsedPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("port");
        QTest::newRow("plain") << "22" << qint64{22};
        // Outer white space, the newline included, is dropped before parsing, whereas the space
        // inside "2 2" makes the text invalid.
        QTest::newRow("spaces around") << " 2222 \n" << qint64{2222};
        QTest::newRow("leading plus") << "+22" << qint64{22};
        QTest::newRow("highest") << "65535" << qint64{65535};
        // A 0 in this column means no usable port: the test turns an empty result into 0 with
        // value_or(0).
        QTest::newRow("zero") << "0" << qint64{0};
        QTest::newRow("too high") << "65536" << qint64{0};
        QTest::newRow("negative") << "-1" << qint64{0};
        QTest::newRow("letters") << "22a" << qint64{0};
        QTest::newRow("empty") << "" << qint64{0};
        QTest::newRow("only a sign") << "+" << qint64{0};
        // Twenty nines exceed even the unsigned 64-bit maximum of 18446744073709551615, so the
        // parser has to notice the overflow and not wrap to some number in range.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64{0};
        QTest::newRow("inner space") << "2 2" << qint64{0};
    }

    void parsedPort()
    {
        QFETCH(QString, text);
        QFETCH(qint64, port);
        QCOMPARE(RemoteLocationSetupView::parsedPort(text).value_or(0), port);
    }

    void canConnect_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("canConnect");
        QTest::newRow("complete") << QStringList{"NAS", "nas.local", "music", "/srv/music", "22"} << true;
        QTest::newRow("spaces only in name") << QStringList{"  ", "nas.local", "music", "/srv/music", "22"} << false;
        QTest::newRow("no host") << QStringList{"NAS", "", "music", "/srv/music", "22"} << false;
        QTest::newRow("no user") << QStringList{"NAS", "nas.local", " ", "/srv/music", "22"} << false;
        QTest::newRow("relative folder") << QStringList{"NAS", "nas.local", "music", "srv/music", "22"} << false;
        // The check for a leading slash comes after trimming: "  /srv" passes as "/srv", while
        // "srv/music" above fails.
        QTest::newRow("folder after spaces") << QStringList{"NAS", "nas.local", "music", "  /srv", "22"} << true;
        QTest::newRow("bad port") << QStringList{"NAS", "nas.local", "music", "/srv/music", "0"} << false;
    }

    void canConnect()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, canConnect);
        RemoteLocationSetupView sheet([](DestinationProfile, std::string) -> QCoro::Task<> { co_return; }, [] {});
        fill(sheet, fields[0], fields[1], fields[2], fields[3], fields[4]);
        QCOMPARE(sheet.canConnect(), canConnect);
        QCOMPARE(sheet.connectButton()->isEnabled(), canConnect);
    }

    void aFailedAttemptShowsTheErrorAndEmptiesThePassword()
    {
        std::vector<std::pair<DestinationProfile, std::string>> attempts;
        RemoteLocationSetupView sheet(
            [&](DestinationProfile profile, std::string password) -> QCoro::Task<> {
                attempts.emplace_back(profile, password);
                throw std::runtime_error("Permission denied, please try again.");
                // Never reached, but its presence makes the lambda a coroutine, so the exception
                // is stored in the task and surfaces where that is awaited, not at the call
                // itself.
                co_return;
            },
            [] {});
        sheet.show();
        fill(sheet, " NAS ", " nas.local ", " music ", "/srv/music", " 2222 ");
        sheet.passwordField()->setText(" secret ");
        QTest::mouseClick(sheet.connectButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet.isConnecting());
        QCOMPARE(attempts.size(), std::size_t{1});
        const auto& [profile, password] = attempts.front();
        QCOMPARE(profile.name, std::string("NAS"));
        QCOMPARE(profile.host, std::optional<std::string>("nas.local"));
        QCOMPARE(profile.user, std::optional<std::string>("music"));
        // "/srv/music" gains a closing slash on its way into the profile.
        QCOMPARE(profile.path, std::string("/srv/music/"));
        QCOMPARE(profile.port, std::optional<std::int64_t>(2222));
        QCOMPARE(profile.kind, DestinationKind::remote);
        // Unlike the other fields, the password is passed on untrimmed, since spaces may belong to
        // it.
        QCOMPARE(password, std::string(" secret "));
        QCOMPARE(sheet.passwordField()->text(), QString());
        QVERIFY(sheet.errorLabel()->isVisible());
        QCOMPARE(sheet.errorLabel()->text(), QString("Permission denied, please try again."));
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.connectButton()->isEnabled());
        // Editing keeps the error until the next attempt.
        sheet.nameField()->setText("Music server");
        QVERIFY(sheet.errorLabel()->isVisible());
    }

    void theFormIsLockedWhileConnectingAndTheSheetClosesOnSuccess()
    {
        bool release = false;
        RemoteLocationSetupView sheet(
            [&](DestinationProfile, std::string) -> QCoro::Task<> {
                // After each sleep the flag is read through the lambda's captures, so the lambda
                // and the flag both have to outlive the suspended task.
                while (!release)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            },
            [] {});
        startPairing(sheet);
        // No event loop has run since connectLocation(), so the sheet must already count as
        // connecting when that call returns.
        QVERIFY(sheet.isConnecting());
        QVERIFY(!sheet.connectButton()->isEnabled());
        QVERIFY(sheet.cancelButton()->isEnabled()); // it stops the pairing
        QVERIFY(!sheet.nameField()->isEnabled());
        release = true;
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(sheet.passwordField()->text(), QString());
    }

    // Escape or the close button hid the sheet while pairing went on, which could later switch
    // the destination unseen. Only Cancel ends it, by stopping the pairing.
    void whilePairingOnlyCancelClosesTheSheetAndItStopsThePairing()
    {
        bool stopped = false;
        RemoteLocationSetupView sheet(
            [&](DestinationProfile, std::string) -> QCoro::Task<> {
                while (!stopped)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                // Stopping ends the attempt with an exception, yet the sheet then closes as
                // Rejected, whereas an ordinary failure keeps it open.
                throw std::runtime_error("Pairing was stopped.");
            },
            [&] { stopped = true; });
        startPairing(sheet);
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.close());
        QVERIFY(sheet.isVisible());
        QVERIFY(!stopped);

        QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
        // Checked without waiting: the click itself must call the stop callback. The closing may
        // come later, once the coroutine has woken and thrown.
        QVERIFY(stopped);
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QVERIFY(!sheet.errorLabel()->isVisible());
    }
};

} // namespace vellora

QTEST_MAIN(vellora::RemoteLocationSetupViewTest)
#include "RemoteLocationSetupViewTest.moc"
