/*
 * Takes a main window through a check and a synchronization, then queries Qt's accessibility
 * interfaces for the roles, names and descriptions that a screen reader would get. It checks the
 * link, the section headings and the path labels one kind at a time, then sweeps the visible
 * widgets for missing names. The log's name is checked last, on its own.
 */
#include "MainWindowFixture.h"
#include "views/AppSectionHeader.h"
#include "views/ElidedLabel.h"
#include "views/LinkButton.h"
#include "views/SyncProgressView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QProgressBar>
#include <QTableView>
#include <QTest>

namespace vellora {

using namespace testing;

/// What a screen reader is told of the window: links were plain labels, the scroll area, the
/// bars and the log had no names, path labels gave their tool tip's markup as description, and
/// section titles were not headings.
class AccessibilityTest : public QObject {
    Q_OBJECT

    static QAccessibleInterface* of(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

private slots:
    void theWindowTellsWhatEachPartIs()
    {
        MainWindow window;
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        QVERIFY(checkAndSynchronize(window.model()));
        window.model().setShowProgress(false);

        auto* recover = window.named<LinkButton>("recoverDeletedFiles");
        QCOMPARE(of(recover)->role(), QAccessible::Link);
        QCOMPARE(of(recover)->text(QAccessible::Name), QString("Recover Deleted Files"));
        // The role alone only announces a link; the press action lets assistive technology follow
        // it.
        QVERIFY(of(recover)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        QStringList headings;
        for (auto* header : window.view->findChildren<AppSectionHeader*>()) {
            QCOMPARE(of(header)->role(), QAccessible::Heading);
            headings << of(header)->text(QAccessible::Name);
        }
        // Comparing the whole list also catches a missing, extra or reordered section.
        QCOMPARE(headings, (QStringList{"Source", "Library Index", "Destination", "Sync Preview", "Sync"}));

        for (auto* path : window.view->findChildren<ElidedLabel*>()) {
            // A label with no path has nothing to announce.
            if (path->fullText().isEmpty())
                continue;
            QCOMPARE(of(path)->text(QAccessible::Name), path->fullText());
            // An angle bracket would mean that markup reached the description.
            QVERIFY2(!of(path)->text(QAccessible::Description).contains('<'),
                qPrintable(of(path)->text(QAccessible::Description)));
        }

        // Everything that is reached or read without text of its own has a name.
        std::vector<QWidget*> unnamed;
        // Offenders are collected first, so that one failure lists them all by class and object
        // name instead of stopping at the first.
        for (QWidget* widget : window.view->findChildren<QWidget*>()) {
            const bool needsName = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QProgressBar*>(widget)
                || qobject_cast<QAbstractScrollArea*>(widget);
            // Hidden widgets are passed over, and a name of blanks alone counts as none.
            if (needsName && widget->isVisible() && of(widget)->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.push_back(widget);
        }
        QStringList names;
        for (QWidget* widget : unnamed)
            names << QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName();
        QVERIFY2(unnamed.empty(), qPrintable(names.join(", ")));
        SyncProgressView* sheet = window.view->progressView();
        // Asked for directly, as the sweep above sees the log only while it is visible.
        QCOMPARE(of(sheet->log())->text(QAccessible::Name), QString("rsync output"));
    }
};

} // namespace vellora

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below.
QTEST_MAIN(vellora::AccessibilityTest)
#include "AccessibilityTest.moc"
