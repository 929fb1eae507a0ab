/*
 * Checks what the small widgets and text helpers show, by reading their getters or by painting
 * them and looking at pixels. Tests that depend on the colour scheme either run once per row of
 * bothSchemes() or switch one widget between palettes, which catches a colour kept from before.
 * contrast() turns two colours into the ratio that the palette tests hold against a minimum. The
 * rest compare strings: destination titles, names of who owns the free space, summary rows and
 * notices.
 */
#include "config/DestinationTitle.h"
#include "views/AppDesign.h"
#include "views/AppRailButton.h"
#include "views/AppSectionHeader.h"
#include "views/AppThinProgressBar.h"
#include "views/LinkButton.h"
#include "views/SummaryRowsView.h"
#include "views/SymbolLabel.h"

#include <QTest>
#include <cmath>
#include <tuple>

namespace vellora {

/// The small elements the main window is made of.
class DesignElementsTest : public QObject {
    Q_OBJECT

    /// The rows of a test run in the light scheme, then the dark one.
    static void bothSchemes()
    {
        // The column's name and type must match the QFETCH(bool, dark) of the tests that use these
        // rows. This function is not a slot, so Qt Test does not run it as a test itself.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    /// WCAG's contrast ratio of `text`, laid over `background` with its alpha.
    static double contrast(const QColor& text, const QColor& background)
    {
        // Undoes the sRGB curve of a channel from 0 to 1, as luminance adds up light and not
        // stored values: a straight line near black, a power above it.
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        const auto luminance = [&](double red, double green, double blue) {
            return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
        };
        // Translucent text is seen mixed with what lies under it, so its own colour alone would
        // give a wrong ratio. Black at alpha 0.5 on white becomes 0.5 per channel, a luminance of
        // about 0.214, and 1.05 / 0.264 is about 3.98, not the 21 of solid black. The background's
        // own alpha is not looked at.
        const double alpha = text.alphaF();
        const auto blended = [&](double over, double under) { return over * alpha + under * (1.0 - alpha); };
        const double front = luminance(blended(text.redF(), background.redF()),
            blended(text.greenF(), background.greenF()), blended(text.blueF(), background.blueF()));
        const double back = luminance(background.redF(), background.greenF(), background.blueF());
        // The lighter one goes on top, so the ratio is at least 1 whichever of the two is light;
        // the 0.05 also keeps a black one from dividing by zero.
        return (std::max(front, back) + 0.05) / (std::min(front, back) + 0.05);
    }

private slots:
    void sectionHeadersAreUpperCase() { QCOMPARE(AppSectionHeader("Sync Preview").text(), QString("SYNC PREVIEW")); }

    void thinProgressBarHoldsItsValueToTheRange()
    {
        AppThinProgressBar bar;
        bar.setFraction(1.7);
        QCOMPARE(bar.fraction(), 1.0);
        bar.setFraction(-0.2);
        QCOMPARE(bar.fraction(), 0.0);
        bar.setFraction(0.375);
        QCOMPARE(bar.fraction(), 0.375);
        QVERIFY(bar.minimumHeight() >= AppDesign::progressBarHeight);
    }

    void railSymbolsStayHighlightedWhileTheirOperationRuns()
    {
        AppRailButton button("arrow.triangle.2.circlepath", "Check Synchronization");
        // A copy taken while the button is enabled. colour() is asked with this one throughout, so
        // the differences below come from the button's own state.
        const QPalette palette = button.palette();
        button.setEnabled(false);
        // Active outweighs disabled: the button of a running operation cannot be pressed but keeps
        // the accent.
        button.setActive(true);
        QCOMPARE(button.symbol().colour(palette), AppDesign::accent(palette));
        button.setActive(false);
        // QColor stores alpha in 16 bits, so 0.28 does not come back exactly.
        QVERIFY(qAbs(button.symbol().colour(palette).alphaF() - 0.28F) < 0.01F);
        button.setEnabled(true);
        QCOMPARE(button.symbol().colour(palette), AppDesign::accent(palette));
        QCOMPARE(button.toolTip(), QString("Check Synchronization"));
        QCOMPARE(button.accessibleName(), QString("Check Synchronization"));
    }

    void pressingShrinksTheSymbolAndReleasingRestoresIt()
    {
        AppRailButton button("arrow.left", "Choose Source");
        button.show();
        QTest::mousePress(&button, Qt::LeftButton);
        // QTRY_COMPARE keeps events running until the value fits or time runs out, so the scale
        // may take a while to get there.
        QTRY_COMPARE(button.pressScale(), AppRailButtonStyle::pressedScale);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QTRY_COMPARE(button.pressScale(), 1.0);
    }

    // Tabbing to an icon button changed nothing visible: a ring in the highlight colour shows it.
    void aFocusedRailButtonShowsARing_data() { bothSchemes(); }

    void aFocusedRailButtonShowsARing()
    {
        QFETCH(bool, dark);
        QWidget window;
        window.setPalette(AppDesign::palette(dark));
        auto* button = new AppRailButton("arrow.left", "Choose Source", &window);
        auto* other = new AppRailButton("arrow.right", "Choose Destination", &window);
        other->move(0, 80);
        window.show();
        window.activateWindow();
        // A widget has keyboard focus only while its window is active, so the focus checks below
        // would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Puts the focus elsewhere first, as a window may hand it to a button by itself when
        // shown, and the first picture has to be one without a ring.
        other->setFocus(Qt::TabFocusReason);
        const QImage unfocused = button->grab().toImage();
        const QColor ring = window.palette().color(QPalette::Highlight);
        // The middle of the top edge, one pixel in, where the ring passes. Checked without focus
        // too, or a button that is this colour all the time would pass.
        QVERIFY(unfocused.pixelColor(button->width() / 2, 1) != ring);
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QCOMPARE(focused.pixelColor(button->width() / 2, 1).rgb(), ring.rgb());
        QCOMPARE(focused.pixelColor(1, button->height() / 2).rgb(), ring.rgb());
    }

    // Every text colour the window draws with reads at WCAG AA (4.5:1) against what it is drawn
    // on, in both schemes: a link was #0000FF on #242426 (1.8:1) in the dark one.
    void everyTextColourMeetsAAInBothSchemes_data() { bothSchemes(); }

    void everyTextColourMeetsAAInBothSchemes()
    {
        QFETCH(bool, dark);
        const QPalette colours = AppDesign::palette(dark);
        const QColor window = colours.color(QPalette::Window);
        // Each text is paired with the ground it is painted on: button text with the button,
        // selected text with the highlight, and so on, not with the window throughout.
        const std::vector<std::tuple<const char*, QColor, QColor>> pairs{
            {"text", colours.color(QPalette::WindowText), window},
            {"secondary text", colours.color(QPalette::PlaceholderText), window},
            {"secondary colour", AppDesign::secondary(colours), window},
            {"failure", AppDesign::failure(colours), window},
            {"link", colours.color(QPalette::Link), window},
            {"button", colours.color(QPalette::ButtonText), colours.color(QPalette::Button)},
            {"field", colours.color(QPalette::Text), colours.color(QPalette::Base)},
            {"selection", colours.color(QPalette::HighlightedText), colours.color(QPalette::Highlight)},
            {"tool tip", colours.color(QPalette::ToolTipText), colours.color(QPalette::ToolTipBase)},
            // Greyed out, a title or a button still says what it is: 1.62:1 in light, 2.01:1 on a
            // dark button.
            {"greyed text", colours.color(QPalette::Disabled, QPalette::WindowText), window},
            {"greyed button", colours.color(QPalette::Disabled, QPalette::ButtonText), colours.color(QPalette::Button)},
            {"greyed field", colours.color(QPalette::Disabled, QPalette::Text), colours.color(QPalette::Base)},
        };
        for (const auto& [name, text, background] : pairs)
            QVERIFY2(contrast(text, background) >= 4.5,
                qPrintable(QString("%1: %2 on %3 is %4:1")
                               .arg(name, text.name(QColor::HexArgb), background.name())
                               .arg(contrast(text, background), 0, 'f', 2)));
    }

    // A rich-text link kept the light scheme's #0000FF after a switch to the dark one.
    void linksFollowTheSchemeTheyAreShownIn()
    {
        LinkButton link("Third-Party Licenses\u2026");
        link.resize(link.sizeHint());
        // Dark, light and dark again on one widget: a colour kept from either scheme shows up
        // after the next switch.
        for (const bool dark : {true, false, true}) {
            link.setPalette(AppDesign::palette(dark));
            const QColor wanted = AppDesign::palette(dark).color(QPalette::Link);
            const QImage picture = link.grab().toImage();
            // Smoothed letters are largely mixed colours, so one pixel of the exact link colour is
            // enough; both loops end at the first.
            bool drawn = false;
            for (int y = 0; y < picture.height() && !drawn; ++y)
                for (int x = 0; x < picture.width() && !drawn; ++x)
                    drawn = picture.pixelColor(x, y).rgb() == wanted.rgb();
            QVERIFY2(drawn, qPrintable("no pixel in " + wanted.name()));
        }
    }

    // The symbols that carry meaning read at 3:1: the dark scheme's failure triangle kept the
    // light scheme's red, at 2.88:1.
    void symbolsReadAtThreeToOneInTheSchemeTheyAreShownIn()
    {
        // Given the function and not a colour, so the label can work the colour out again from
        // each palette it is set.
        SymbolLabel triangle(QStringLiteral("exclamationmark.triangle.fill"), AppDesign::failure, 30);
        for (const bool dark : {true, false, true}) {
            const QPalette colours = AppDesign::palette(dark);
            const QColor window = colours.color(QPalette::Window);
            for (const QColor& symbol :
                {AppDesign::failure(colours), AppDesign::caution(colours), AppDesign::accent(colours)})
                QVERIFY2(contrast(symbol, window) >= 3.0, qPrintable(symbol.name() + " on " + window.name()));
            triangle.setPalette(colours);
            const QImage picture = triangle.pixmap().toImage();
            bool drawn = false;
            for (int y = 0; y < picture.height() && !drawn; ++y)
                for (int x = 0; x < picture.width() && !drawn; ++x)
                    drawn = picture.pixelColor(x, y).rgb() == AppDesign::failure(colours).rgb();
            QVERIFY2(drawn, qPrintable("no pixel in " + AppDesign::failure(colours).name()));
        }
    }

    void destinationTitles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // The folder after Volumes is the drive, however deep the destination lies in it.
        QTest::newRow("macOS volume") << "/Volumes/Music Drive/Library/"
                                      << "Music Drive";
        // Here the drive comes after the user: alice is skipped and MUSIC taken.
        QTest::newRow("Linux media") << "/media/alice/MUSIC/Library/"
                                     << "MUSIC";
        QTest::newRow("udisks run media") << "/run/media/alice/Backup/"
                                          << "Backup";
        QTest::newRow("a folder elsewhere") << "/home/alice/Backup/"
                                            << "Backup";
        // No drive follows, so the last folder names the destination, as it does for a path
        // elsewhere.
        QTest::newRow("Volumes last") << "/Volumes/"
                                      << "Volumes";
        QTest::newRow("media without a drive") << "/media/alice/"
                                               << "alice";
        QTest::newRow("media deeper down") << "/srv/media/alice/Drive/"
                                           << "Drive";
    }

    void destinationTitles()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        DestinationProfile profile{.id = Uuid::generate(), .name = "Local folder", .path = path.toStdString()};
        QCOMPARE(QString::fromStdString(destinationTitle(profile)), title);
    }

    void placeholderAndRemoteTitles()
    {
        QCOMPARE(destinationTitle(DestinationProfile::defaultDestination()), std::string("Choose Destination"));
        // By the rule for volumes this path would give x; for a remote destination the name is
        // taken instead.
        DestinationProfile remote{.id = Uuid::generate(),
            .name = "NAS",
            .kind = DestinationKind::remote,
            .user = "alice",
            .host = "nas.local",
            .path = "/Volumes/x/"};
        QCOMPARE(destinationTitle(remote), std::string("NAS"));
    }

    // The free space a message speaks of belongs to the server, the drive, or the folder.
    void spaceOwnerNames()
    {
        DestinationProfile remote{.id = Uuid::generate(),
            .name = "NAS",
            .kind = DestinationKind::remote,
            .user = "a",
            .host = "h",
            .path = "/x/"};
        QCOMPARE(spaceOwnerName(remote), std::string("NAS"));
        DestinationProfile local{.id = Uuid::generate(), .name = "Local folder", .path = "/media/alice/MUSIC/Library/"};
        QCOMPARE(spaceOwnerName(local), std::string("MUSIC"));
        // Away from a drive's mount point the whole path is named, without its closing slash,
        // where destinationTitle() gives just Backup.
        local.path = "/home/alice/Backup/";
        QCOMPARE(spaceOwnerName(local), std::string("/home/alice/Backup"));
    }

    void summaryRowsInBothWordingsWithTheOnlineOnlyNotice()
    {
        SummaryRowsView view;
        // Six different counts, so a row that shows the wrong one is noticed: the fourth, 3, is
        // the files to delete and the fifth, 4, the folders. With the notice at the end that makes
        // seven rows.
        const SyncSummary counts{1234, 1, 2, 3, 4, 5};
        view.show(summaryRows(counts, std::nullopt, SummaryWording::preview, SummaryRowsView::localeCount),
            onlineOnlyNotice(1, SummaryRowsView::localeCount));
        QStringList texts = view.texts();
        QCOMPARE(texts.size(), 7);
        QCOMPARE(texts[0], QString("New files: ") + QLocale().toString(1234));
        QCOMPARE(texts[3], QString("Files to delete: 3"));
        QCOMPARE(texts[4], QString("Folders to delete: 4"));
        QVERIFY(
            texts[6].startsWith("1 modified file is online-only. Dropbox may report a different modification date"));

        // The flags say that the index was generated, the previous one removed and the new one not
        // published; 12 and 15 are the albums.
        view.show(summaryRows(counts, LibraryIndexSyncSummary{true, true, false, 12, 15}, SummaryWording::completed,
                      SummaryRowsView::localeCount),
            onlineOnlyNotice(0, SummaryRowsView::localeCount));
        texts = view.texts();
        // Three index rows, the six counts and the published row: 3 + 6 + 1. Deleted files moves
        // from index 3 to 6, and a notice for 0 files adds no row.
        QCOMPARE(texts.size(), 10);
        QCOMPARE(texts[0], QString("Library index generated: Done"));
        QCOMPARE(texts[1], QString("MusicBrainz-ready albums: 12 / 15"));
        QCOMPARE(texts[2], QString("Previous index removed: Done"));
        QCOMPARE(texts[6], QString("Deleted files: 3"));
        QCOMPARE(texts[9], QString("New index published: Not completed"));

        view.show(summaryRows(counts, LibraryIndexSyncSummary{.indexGenerated = true, .destinationHadNoIndex = true},
            SummaryWording::completed, SummaryRowsView::localeCount));
        QVERIFY(view.texts().contains("Previous index removed: Not needed"));

        // In an untouched summary the album row is missing altogether, while a step that did not
        // happen still gets its row.
        view.show(
            summaryRows(counts, LibraryIndexSyncSummary{}, SummaryWording::completed, SummaryRowsView::localeCount));
        QVERIFY(!view.texts().join('\n').contains("MusicBrainz-ready albums"));
        QVERIFY(view.texts().contains("Previous index removed: Not completed"));
    }

    void onlineOnlyNoticeInThePlural()
    {
        const auto notice = onlineOnlyNotice(2, [](std::int64_t count) { return std::to_string(count); });
        QCOMPARE(notice,
            std::optional<std::string>("2 modified files are online-only. Dropbox may report different modification "
                                       "dates, so these files may be downloaded and transferred again even if their "
                                       "contents have not changed."));
    }

    // The window and the command show the same notices in the same order.
    void previewNoticesPutLookAlikeNamesFirst()
    {
        const auto plain = [](std::int64_t count) { return std::to_string(count); };
        const auto notices = previewNotices(LookAlikeNames{1, "exFAT"}, 2, plain);
        QCOMPARE(notices.size(), std::size_t(2));
        QCOMPARE(notices[0], std::string("1 name stored with look-alike characters on this exFAT drive"));
        QCOMPARE(notices[1], *onlineOnlyNotice(2, plain));
        // A count of 0 leaves the online-only notice out, so the list has one entry; 12 also
        // brings the plural, names.
        QCOMPARE(previewNotices(LookAlikeNames{12, "FAT32"}, 0, plain),
            std::vector<std::string>{"12 names stored with look-alike characters on this FAT32 drive"});
        QVERIFY(previewNotices(std::nullopt, 0, plain).empty());
    }
};

} // namespace vellora

// The moc file is included below because the Q_OBJECT class stands in this source file and not in
// a header; without it the test would not link.
QTEST_MAIN(vellora::DesignElementsTest)
#include "DesignElementsTest.moc"
