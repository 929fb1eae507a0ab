/*
 * Drives the main window with clicks, keys and picked folders, then checks what the widgets show
 * against what the model and the disk hold. Qt Test runs the private slots one after another, and
 * each builds its own window, so a test doesn't build on the choices of the one before. The usual
 * path is to choose a source and a destination, check, wait until the model is idle, and then
 * synchronize or open a sheet. Results that arrive through the event loop are awaited with the
 * QTRY macros or waitUntilIdle; state that a click must change before it returns is checked at
 * once.
 */
#include "app/ContentView.h"

#include "BuiltCommand.h"
#include "MainWindowFixture.h"
#include "ModelFixture.h"
#include "Profiles.h"
#include "TemporaryTrash.h"
#include "app/WindowPlacement.h"
#include "platform/processes/ChildProcess.h"
#include "platform/text/ByteCount.h"
#include "views/AppDesign.h"
#include "views/AppRailButton.h"
#include "views/AppSymbol.h"
#include "views/AppThinProgressBar.h"
#include "views/ElidedLabel.h"
#include "views/LinkButton.h"
#include "views/PreviewListView.h"
#include "views/SummaryRowsView.h"
#include "views/SyncProgressView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// The main window over the real view model, rsync and temporary folders.
class ContentViewTest : public QObject {
    Q_OBJECT

    using Window = MainWindow;
    // Looks a button up by its caption, so the clicks below also depend on the exact wording,
    // counts included: "Delete 30 Files and Synchronize" is found only if the box counted 30.
    static QAbstractButton* button(QMessageBox* box, const QString& text) { return buttonOf(box, text); }

    // Any colour other than the accent counts as dimmed. Both colours are taken from the rail's
    // own palette, so the answer doesn't depend on a light or dark theme.
    static bool symbolIsDimmed(const AppRailButton* rail)
    {
        return rail->symbol().colour(rail->palette()) != AppDesign::accent(rail->palette());
    }

private slots:
    // The state before anything is chosen: the two choosers work, the three actions wait, and no
    // text or status claims more than is known.
    void anEmptyWindowOffersOnlyTheChoices()
    {
        Window window;
        // The rsync status arrives after the window is built. Waiting for it first means the
        // disabled actions below are due to the missing folders and not to an rsync still being
        // looked for.
        QTRY_VERIFY(window.model().localRsyncStatus().status == LocalRsyncStatus::Case::available);
        QVERIFY(window.rail("Choose Source")->isEnabled());
        QVERIFY(window.rail("Choose Destination")->isEnabled());
        // The rail's name is passed as the failure message, since a failure inside the loop would
        // otherwise not tell which of the three it was.
        for (const char* rail : {"Create Index in Source Library", "Check Synchronization", "Start Synchronization"}) {
            QVERIFY2(!window.rail(rail)->isEnabled(), rail);
            QVERIFY2(symbolIsDimmed(window.rail(rail)), rail);
        }
        QVERIFY(window.shows("Choose Destination"));
        // First start said "Ready to check for changes" with nothing chosen, and guided nowhere.
        QVERIFY(window.shows("Choose the music library and a destination, then check for changes"));
        QVERIFY(window.shows("Start here: choose the folder that holds your music library."));
        // The view's own focusWidget() names the child that has or would get the focus, so this
        // holds even if the window isn't active. The cast gives both sides the same pointer type.
        QCOMPARE(window.view->focusWidget(), static_cast<QWidget*>(window.rail("Choose Source")));
        QVERIFY(window.rail("Check Synchronization")->symbol().systemName
            != window.rail("Start Synchronization")->symbol().systemName);
        // A name of its own doesn't prove that there is a drawing behind it; a null pixmap would
        // leave the rail blank.
        QVERIFY(!AppSymbol::pixmap(window.rail("Start Synchronization")->symbol().systemName, Qt::black, 34).isNull());
        // Before the first run the counter shows a dash, not a zero, which could be read as a
        // result.
        QCOMPARE(window.named<QLabel>("syncCounter")->text(), QString("\u2014"));
        QVERIFY(!window.named<QLabel>("phaseTitle")->isVisible());
        // Compared by its beginning, because the version that follows depends on the rsync
        // installed on the machine.
        QVERIFY(window.named<QLabel>("localRsyncStatus")->text().startsWith("Local   rsync  version"));
        QVERIFY(!window.named<QLabel>("remoteRsyncStatus")->isVisible());
        // With no folder chosen there is no path to show, so the elided lines are either empty or
        // hold the one description that starts this way.
        for (auto* line : window.view->findChildren<ElidedLabel*>())
            if (line->fullText().isEmpty() == false)
                QVERIFY2(line->fullText().startsWith("Creates or updates"), qPrintable(line->fullText()));
    }

    // One library taken from the first click to a verified copy. The numbers follow from the
    // setup: the library brings 5 files and 4 folders, and the mirror holds one file the library
    // lacks, so the preview must show 5 new files, 4 new folders and 1 deletion.
    void checkAndSynchronizeClickedThroughTheWindow()
    {
        Window window;
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        const fs::path mirror = window.folder.makeFolder("Mirror");
        // Exists at the destination alone. Without it there would be nothing to delete, and the
        // tree, the question and the kept copy checked below would have nothing to show.
        writeFile(mirror / "stale.flac", "old");
        // The order matters: the first folder answers the click on the source, the second the
        // click on the destination.
        window.pickedFolders = {music, mirror};
        QTRY_VERIFY(window.model().localRsyncStatus().status == LocalRsyncStatus::Case::available);

        window.rail("Choose Source")->click();
        QCOMPARE(window.model().configuration().sourcePath, music.string());
        QVERIFY(!window.shows("Start here: choose the folder that holds your music library."));
        QVERIFY(window.rail("Create Index in Source Library")->isEnabled());
        window.rail("Choose Destination")->click();
        QVERIFY(window.view->destinationPopover());
        // With no remote location saved, the entry that adds one comes first;
        // destinationPopoverEntries shows that a saved one goes before it.
        QCOMPARE(window.view->destinationPopover()->entries().front()->text(), QString("Add Remote Location\u2026"));
        window.popoverEntry("Folder or Drive\u2026")->click();
        // The destination is kept with a trailing slash that the picked path doesn't have, so it
        // has to be added here before comparing.
        QTRY_COMPARE(window.model().configuration().destination.path, mirror.string() + "/");
        QVERIFY(window.shows("Mirror"));
        QVERIFY(window.shows("Ready to check for changes"));

        window.rail("Check Synchronization")->click();
        // From here to the wait, the checks run before the event loop gets another turn from this
        // test, so they see the check under way however fast rsync is.
        QVERIFY(window.model().isChecking());
        QVERIFY(!window.named<QLabel>("previewBefore")->isVisible());
        QVERIFY(!window.rail("Choose Source")->isEnabled() && symbolIsDimmed(window.rail("Choose Source")));
        QVERIFY(!window.rail("Choose Destination")->isEnabled());
        QVERIFY(!window.rail("Check Synchronization")->isEnabled());
        // The rail of the running action is disabled like the others but keeps the accent colour.
        // Disabled and dimmed are two separate states, and this is where they differ.
        QVERIFY(!symbolIsDimmed(window.rail("Check Synchronization")));
        QVERIFY(window.shows("Checking for changes\u2026"));
        QVERIFY(window.view->progressView()->isVisible());
        // The summary, the tree and the log are complete only after this wait; reading them
        // earlier would depend on timing.
        QVERIFY(waitUntilIdle(window.model()));

        const QStringList preview = window.named<SummaryRowsView>("previewSummary")->texts();
        // Compares the first six rows and leaves whatever follows them out of the test.
        QCOMPARE(preview.mid(0, 6),
            (QStringList{"New files: 5", "Modified files: 0", "New folders: 4", "Files to delete: 1 (kept 90 days)",
                "Folders to delete: 0", "System cleanup: 0"}));
        SyncProgressView* sheet = window.view->progressView();
        QCOMPARE(sheet->titleLabel()->text(), QString("Check completed"));
        QVERIFY(sheet->closeButton()->isVisible());
        // A lower bound, since the number of lines rsync prints isn't what is being tested.
        QVERIFY(sheet->log()->model()->rowCount() > 3);
        // The preview by folder, not rsync's lines, which a toggle brings back; a filter by name.
        QVERIFY(sheet->previewList()->isVisible() && !sheet->log()->isVisible());
        QTreeWidget* tree = sheet->previewList()->tree();
        // A file directly in the root has no folder to be listed under, so stale.flac appears
        // below a group with a title of its own, and the second column sums the group up.
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("Top of the library"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("1 deleted"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QString("stale.flac"));
        // Typed in capitals to show that the filter ignores case. The match sits in the first
        // group, so the loop starts at 1 and expects the others to be hidden.
        sheet->previewList()->filterField()->setText("STALE");
        for (int index = 1; index < tree->topLevelItemCount(); ++index)
            QVERIFY(tree->topLevelItem(index)->isHidden());
        QVERIFY(!tree->topLevelItem(0)->isHidden());
        // The list and the log take turns: showing one must hide the other.
        sheet->rsyncOutputToggle()->click();
        QVERIFY(sheet->log()->isVisible() && !sheet->previewList()->isVisible());
        sheet->closeButton()->click();
        QVERIFY(!window.model().showProgress());
        // The model's flag changes within the click, but the sheet may take a turn of the event
        // loop to follow, so this one is awaited.
        QTRY_VERIFY(!sheet->isVisible());

        window.rail("Start Synchronization")->click();
        QMessageBox* confirmation = window.view->syncConfirmation();
        QVERIFY(confirmation && confirmation->isVisible());
        // The size is taken from the model and formatted the same way, so the test doesn't depend
        // on how many bytes the generated audio files take.
        QCOMPARE(confirmation->text(),
            QString("Copy 5 new files (%1) and delete 1 file on Mirror?")
                .arg(QString::fromStdString(formatByteCount(window.model().transferSize().bytesToWrite))));
        // Compared up to "until " because the text after it depends on the day of the run.
        QVERIFY2(
            confirmation->informativeText().startsWith("The destination will be updated to match the source.\n\n"
                                                       "1 file and 0 folders will be deleted from the destination. "
                                                       "The files deleted or replaced can be recovered until "),
            qPrintable(confirmation->informativeText()));
        button(confirmation, "Delete 1 File and Synchronize")->click();
        QVERIFY(window.model().isSyncing());
        // Choosing between the preview and rsync's lines makes sense for a check; while files are
        // being copied the toggle is gone.
        QVERIFY(!sheet->rsyncOutputToggle()->isVisible());
        QVERIFY(waitUntilIdle(window.model()));
        QCOMPARE(window.named<QLabel>("phaseTitle")->text(), QString("Synchronization completed and verified"));
        QVERIFY(window.named<QLabel>("previewBefore")->isVisible());
        QCOMPARE(window.named<QLabel>("syncCounter")->text(), QString("6 files completed"));
        const QStringList completed = window.named<SummaryRowsView>("completedSummary")->texts();
        QCOMPARE(completed.front(), QString("Library index generated: Done"));
        QVERIFY(completed.contains("MusicBrainz-ready albums: 2 / 3"));
        // The row ends with a part that changes from run to run, so its beginning is matched, and
        // the count makes sure the row appears exactly once.
        QVERIFY(std::ranges::count_if(completed, [](const QString& row) {
            return row.startsWith("Deleted files: 1 (kept in .vellora-versions/");
        }) == 1);
        QCOMPARE(completed.back(), QString("New index published: Done"));
        // A finished run disables Start again although both folders are still chosen.
        QVERIFY(!window.rail("Start Synchronization")->isEnabled());
        QVERIFY(fs::exists(mirror / "library.json"));
        sheet->closeButton()->click();
        QVERIFY(!window.model().showProgress());

        // The summary and the rsync lines below it fit the window as it first opens.
        window.view->resize(WindowPlacement::preferredSize());
        // A resize of a shown window may be applied later by the window system, and the heights
        // measured below mean nothing before it has been.
        QTRY_COMPARE(window.view->size(), WindowPlacement::preferredSize());
        // Rows added to a shown window show one turn of the event loop later.
        QTRY_VERIFY(std::ranges::all_of(
            window.named<SummaryRowsView>("completedSummary")->findChildren<QLabel*>(Qt::FindDirectChildrenOnly),
            [](const QLabel* row) { return row->isVisible(); }));
        const QScrollArea* page = window.view->findChild<QScrollArea*>();
        QVERIFY(window.view->outcomeBanner()->isVisible());
        // The page must need no more height than the viewport offers, or it would have to scroll.
        // On failure the message gives both heights.
        QVERIFY2(page->widget()->minimumSizeHint().height() <= page->viewport()->height(),
            qPrintable(
                QString("%1 > %2").arg(page->widget()->minimumSizeHint().height()).arg(page->viewport()->height())));
    }

    // The window saved its whole list and configuration over what a command had changed.
    void theWindowFollowsACommandAndKeepsItsChange()
    {
        Window window;
        const fs::path xdg = window.folder.makeFolder("xdg");
        fs::create_directories(window.folder.path() / "settings");
        // The command looks in vellora-sync under XDG_CONFIG_HOME, the window in the settings
        // folder of the fixture. The link makes both names lead to the same directory, so that the
        // two programs really share their settings.
        fs::create_directory_symlink(window.folder.path() / "settings", xdg / "vellora-sync");
        const fs::path music = window.folder.makeFolder("Music");
        ChildProcess::Options options;
        // Both variables point into the temporary folder, so the command works on the window's
        // settings and not on those of the account that runs the tests.
        options.environment = {{"HOME", window.folder.path().string()}, {"XDG_CONFIG_HOME", xdg.string()}};
        const fs::path program = builtCommand();
        ChildProcess command = ChildProcess::start(program.string(), {"source", music.string()}, options);
        // Read before reaping: a child that fills the pipe blocks until somebody reads it, and
        // waiting for its exit first could then last for ever.
        command.readOutputToEnd();
        QCOMPARE(command.reap(), 0);

        // The window has to take over the command's change before it makes one of its own; that
        // order is the case under test.
        QTRY_COMPARE(window.model().configuration().sourcePath, music.string() + "/");
        QVERIFY(window.model().chooseLocalDestination(window.folder.makeFolder("Mirror").string()));
        // Loaded from disk through a store of its own, so what counts is what was saved and not
        // what the window remembers. The source comes from the command and the destination from
        // the window, and both must be there.
        const SyncConfiguration saved = SyncConfigurationStore(SettingsStore(window.folder.path() / "settings")).load();
        QCOMPARE(saved.sourcePath, music.string() + "/");
        QCOMPARE(saved.destination.path, (window.folder.path() / "Mirror").string() + "/");
    }

    // The status stuck at "detecting rsync…": the refresh started inside the change, and the
    // reset that followed made its answer stale.
    void aNewRemoteDestinationGetsItsStatus()
    {
        Window window;
        QTRY_VERIFY(window.model().localRsyncStatus().status == LocalRsyncStatus::Case::available);
        DestinationProfile closed = remoteProfile("alice", "127.0.0.1");
        closed.port = 1; // nothing listens: ssh fails at once
        window.model().saveRemoteDestination(closed);
        // A real ssh process has to start and fail, which can take longer than the five seconds
        // QTRY_VERIFY allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(window.model().remoteRsyncStatusIsFailure(), 30000);

        // Going to a local folder clears the remote status. Without this step the failure awaited
        // at the end could be the old one, still standing from the first attempt.
        window.model().chooseLocalDestination(window.folder.makeFolder("Mirror").string());
        QCOMPARE(window.model().remoteRsyncStatus(), RemoteRsyncStatus::notApplicable());
        window.rail("Choose Destination")->click();
        window.popoverEntry("NAS")->click();
        // The whole profile is compared, port included, so choosing the entry must bring back the
        // location exactly as it was saved.
        QCOMPARE(window.model().configuration().destination, closed);
        QTRY_VERIFY_WITH_TIMEOUT(window.model().remoteRsyncStatusIsFailure(), 30000);
        QVERIFY(window.named<QLabel>("remoteRsyncStatus")->isVisible());
    }

    // Folder names, rsync's messages and a server's text were rendered when they looked like markup.
    void untrustedTextIsShownAsItIs()
    {
        Window window;
        // A QLabel left to detect its format would render these names as bold or as an image and
        // hide the tags. They are valid folder names and must be readable as such.
        const fs::path music = window.folder.makeFolder("<b>Loud</b> & <i>Quiet</i>");
        const fs::path mirror = window.folder.makeFolder("<img src=x>");
        window.pickedFolders = {music};
        QTRY_VERIFY(window.model().localRsyncStatus().status == LocalRsyncStatus::Case::available);
        window.rail("Choose Source")->click();
        window.model().chooseLocalDestination(mirror.string());
        // Removed after it was chosen, so that the check fails and the error message has to quote
        // the path with the markup in it.
        fs::remove(mirror);
        window.rail("Check Synchronization")->click();
        // No wait is needed: the missing folder is noticed within the click.
        QVERIFY(window.model().errorMessage());

        // Counts the labels found, because the loop would also pass if no visible label held
        // either name. Two are required at the end.
        int shown = 0;
        for (auto* label : window.view->findChildren<QLabel*>()) {
            if (label->isVisible()
                && (label->text().contains("<b>Loud</b>") || label->text().contains("<img src=x>"))) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                ++shown;
            }
        }
        QVERIFY(shown >= 2);
    }

    // The line shows the path shortened with "…"; copying it copies the whole path.
    void copyingAPathCopiesAllOfIt()
    {
        Window window;
        // Shown as people write it, without the slash rsync needs.
        const std::string music = window.folder.makeFolder("A folder with a rather long name").string();
        window.model().chooseSource(music + "/");
        ElidedLabel* line = nullptr;
        // Searched by the full text, as the text on display may already be shortened.
        for (auto* candidate : window.view->findChildren<ElidedLabel*>())
            if (candidate->fullText() == QString::fromStdString(music))
                line = candidate;
        QVERIFY(line);
        // Narrow enough to force the shortening, which the next line confirms. If the path fitted,
        // copying the displayed text would give the right answer too and prove nothing.
        line->resize(60, line->height());
        QVERIFY(line->text().contains(QChar(0x2026)));
        QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(music));
    }

    // Deleting most of the destination is never what Return does.
    void aMassDeletionLeadsTheQuestionWithCancelAsDefault()
    {
        // None of the 30 files is in the library, so the run would delete 30 of 30. The first test
        // deletes 1 of 1 and gets the ordinary question, so the share alone doesn't bring this
        // warning.
        Window window;
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        const fs::path mirror = window.folder.makeFolder("Mirror/Old");
        for (int index = 0; index < 30; ++index)
            writeFile(mirror / (std::to_string(index) + ".flac"), "old");
        // The files lie in Mirror/Old but the destination is Mirror, hence the parent path.
        QVERIFY(readyToCheck(window.model(), music.string(), mirror.parent_path()));
        window.rail("Check Synchronization")->click();
        QVERIFY(waitUntilIdle(window.model()));

        window.rail("Start Synchronization")->click();
        QMessageBox* confirmation = window.view->syncConfirmation();
        QVERIFY(confirmation && confirmation->isVisible());
        // The warning must come first in the text, where the ordinary question has its sentence
        // about matching the source.
        QVERIFY(confirmation->informativeText().startsWith(
            "This synchronization deletes 30 of the 30 files at the destination."));
        QCOMPARE(confirmation->defaultButton(), button(confirmation, "Cancel"));
        // The same key that confirms a default button must end in Cancel here: no run starts and
        // the files stay.
        QTest::keyClick(confirmation, Qt::Key_Return);
        QVERIFY(!window.model().isSyncing());
        QVERIFY(fs::exists(mirror / "0.flac"));

        window.rail("Start Synchronization")->click();
        // The cancelled question is gone, so the box is fetched again from the view. The way to
        // delete is a click on the button that states the number.
        button(window.view->syncConfirmation(), "Delete 30 Files and Synchronize")->click();
        QVERIFY(window.model().isSyncing());
        QVERIFY(waitUntilIdle(window.model()));
        QCOMPARE(window.model().syncPhase(), SyncOperationPhase::completed);
        // Not just the files but the Old folder itself has to go, since the library has no such
        // folder.
        QVERIFY(!fs::exists(mirror));
    }

    // A deleted album comes back from the destination through the sheet under the destination:
    // listed by run, chosen in the tree, previewed and confirmed, never over a file already there.
    // A re-tagged file whose source looks damaged: the question names it, and a box unticked by
    // default copies it all the same.
    void theQuestionOffersToCopyDamagedSourcesAnyway()
    {
        Window window;
        const fs::path music = window.folder.makeFolder("Music");
        // Generated noise with a fixed seed, so the audio has real content to damage and is the
        // same in every run.
        makeAudio(music / "01 Hunter.flac", {"-c:a", "flac"}, {}, "anoisesrc=duration=2:seed=5");
        const fs::path mirror = window.folder.makeFolder("Mirror");
        QVERIFY(readyToCheck(window.model(), music.string(), mirror));
        // A first, healthy synchronization puts a good copy at the destination, which the damaged
        // source would replace.
        QVERIFY(checkAndSynchronize(window.model()));
        // Keeps the damaged bytes, which are what the destination must hold at the end once the
        // box is ticked.
        const std::string bytes = rotAndTouch(music / "01 Hunter.flac");
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));

        window.rail("Start Synchronization")->click();
        QMessageBox* confirmation = window.view->syncConfirmation();
        QVERIFY(confirmation && confirmation->checkBox());
        QCOMPARE(confirmation->checkBox()->text(), QString("Copy the damaged source files anyway"));
        QVERIFY(!confirmation->checkBox()->isChecked());
        QVERIFY2(confirmation->informativeText().contains(
                     "1 source file looks damaged: 01 Hunter.flac (audio checksum does not match)."),
            qPrintable(confirmation->informativeText()));
        confirmation->checkBox()->setChecked(true);
        // Nothing is deleted in this run, so the caption is the plain one, without a number of
        // files.
        button(confirmation, "Synchronize")->click();
        QVERIFY(waitUntilIdle(window.model()));
        QCOMPARE(window.model().syncPhase(), SyncOperationPhase::completed);
        // Compared with the damaged bytes: ticking the box must really copy the file and not just
        // let the run finish without it.
        QCOMPARE(readFile(mirror / "01 Hunter.flac"), bytes);
    }

    // Under the destination: asked first, cancelled nothing runs; confirmed, the copy that
    // changed unseen is repaired and the destination says when its contents were verified.
    void contentsAreVerifiedFromUnderTheDestination()
    {
        Window window;
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        const fs::path mirror = window.folder.makeFolder("Mirror");
        QVERIFY(readyToCheck(window.model(), music.string(), mirror));
        QVERIFY(checkAndSynchronize(window.model()));
        // The sheet of the run just made is closed first, so that its reopening further down is
        // due to the verification.
        window.model().setShowProgress(false);
        // One letter replaces another, so the length stays the same and the size gives nothing
        // away; it takes reading the contents to notice.
        changeUnseen(mirror / "Artist/notes.txt", [](std::string& bytes) { bytes[0] = 'L'; });
        auto* link = window.named<LinkButton>("verifyContents");
        QVERIFY(link->isVisible() && link->isEnabled());
        // isHidden() tells whether the label itself was hidden. Unlike !isVisible() it would not
        // hold merely because a parent isn't shown.
        QVERIFY(window.named<QLabel>("destinationContentsVerified")->isHidden());

        link->click();
        // The pointer is tested before it is used, as the question may not exist until the event
        // loop has turned.
        QTRY_VERIFY(window.view->verificationConfirmation() && window.view->verificationConfirmation()->isVisible());
        QVERIFY(window.view->verificationConfirmation()->informativeText().endsWith(
            "Each synchronization verifies 1/30 of the copies by content: every file once in 30 synchronizations.\n\n"
            "vellora-sync-cli scrub changes it."));
        button(window.view->verificationConfirmation(), "Cancel")->click();
        // The view gives up its pointer once the box is gone. Waiting for that keeps the next
        // click from finding the old question.
        QTRY_VERIFY(!window.view->verificationConfirmation());
        QVERIFY(!window.model().isBusy());

        link->click();
        QTRY_VERIFY(window.view->verificationConfirmation() && window.view->verificationConfirmation()->isVisible());
        button(window.view->verificationConfirmation(), "Verify")->click();
        // Checked before waiting: the click itself starts the verification, and the link is
        // disabled so that a second one can't be started on top.
        QVERIFY(window.model().isVerifyingContents());
        QVERIFY(!link->isEnabled());
        QVERIFY(waitUntilIdle(window.model()));
        QCOMPARE(window.view->progressView()->window()->isVisible(), true);
        // The original text is back, with its small first letter: the copy was repaired from the
        // source, not merely reported.
        QCOMPARE(readFile(mirror / "Artist/notes.txt"), std::string("liner notes"));
        QVERIFY(window.shows("Contents verified"));
        window.model().setShowProgress(false);
        QTRY_VERIFY(window.named<QLabel>("destinationContentsVerified")->isVisible());
        // The 5 files are the same 5 that the first test's preview counts as new for this library.
        QCOMPARE(window.named<ElidedLabel>("destinationContentsVerified")->fullText(),
            QString("Contents verified just now \u00B7 5 files"));
    }

    // A verification that kept a copy for a rotted source offers to restore it beside Close and,
    // once the sheet is closed, under the destination; it asks first, and once done offers
    // nothing more.
    void aDamagedSourceIsRestoredFromTheProgressSheet()
    {
        Window window;
        // Declared here so that it lasts to the end of the test, where the replaced file is read
        // from it.
        const TemporaryTrash trash;
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        const fs::path mirror = window.folder.makeFolder("Mirror");
        const std::string track = "Artist/Album A/03 Noise.flac";
        makeNoiseFlac(music / track);
        QVERIFY(readyToCheck(window.model(), music.string(), mirror));
        QVERIFY(checkAndSynchronize(window.model()));
        // After an ordinary run there is nothing to restore, so neither of the two offers may be
        // there yet.
        QVERIFY(window.view->progressView()->restoreButton()->isHidden());
        QVERIFY(window.named<LinkButton>("restoreFromDestination")->isHidden());
        // The source is damaged after the copy was made, so the destination holds the good
        // version. The returned bytes serve twice: to show that Cancel changed nothing, and to
        // recognise the file in the trash.
        const std::string rotten = changeUnseen(music / track, [](std::string& bytes) { rotTheAudioIn(bytes); });
        window.model().startContentsVerification();
        QVERIFY(waitUntilIdle(window.model()));
        QPushButton* restore = window.view->progressView()->restoreButton();
        QTRY_VERIFY(restore->isVisible());
        // Return by habit presses the default; Restore is pressed only when it has the focus,
        // and asks first.
        QVERIFY(!restore->isDefault());

        restore->click();
        QTRY_VERIFY(window.view->restoreConfirmation() && window.view->restoreConfirmation()->isVisible());
        QCOMPARE(window.view->restoreConfirmation()->text(),
            QString("Replace the damaged file in the library by its copy at the destination?"));
        button(window.view->restoreConfirmation(), "Cancel")->click();
        QTRY_VERIFY(!window.view->restoreConfirmation());
        // Still the damaged bytes: asking the question must not touch the library.
        QCOMPARE(readFile(music / track), rotten);

        // Closed, the sheet leaves the restore under the destination.
        window.model().setShowProgress(false);
        // The link under the destination opens the same question as the sheet's button; this time
        // it is confirmed, so both ways in are covered.
        auto* link = window.named<LinkButton>("restoreFromDestination");
        QTRY_VERIFY(link->isVisible() && link->isEnabled());
        link->click();
        QTRY_VERIFY(window.view->restoreConfirmation() && window.view->restoreConfirmation()->isVisible());
        button(window.view->restoreConfirmation(), "Restore")->click();
        QVERIFY(window.model().isRestoringSources());
        QVERIFY(waitUntilIdle(window.model()));
        QVERIFY(window.shows("Restored 1 file from the destination"));
        // The library's file must now be identical to the copy at the destination.
        QCOMPARE(readFile(music / track), readFile(mirror / track));
        // Replacing isn't deleting: the damaged file can still be found in the trash under its
        // name.
        QCOMPARE(readFile(trash.file("03 Noise.flac")), rotten);
        // Once restored, both offers must vanish, or a second click would ask to restore a file
        // that is in order.
        QVERIFY(restore->isHidden());
        QVERIFY(link->isHidden());
    }

    // Follows a deleted album through the recovery sheet: an empty history, a run to choose from,
    // a cancelled and a confirmed restore, and last a file that must not be overwritten.
    void deletedFilesAreRecoveredThroughTheirSheet()
    {
        Window window;
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        const fs::path mirror = window.folder.makeFolder("Mirror");
        QVERIFY(readyToCheck(window.model(), music.string(), mirror));
        QVERIFY(!window.named<LinkButton>("recoverDeletedFiles")->isHidden());
        window.named<LinkButton>("recoverDeletedFiles")->click();
        // The sheet opens before it has read the destination, so its texts and lists count only
        // once it is no longer working.
        QTRY_VERIFY(window.view->recoverySheet() && !window.view->recoverySheet()->isWorking());
        QCOMPARE(window.view->recoverySheet()->statusLabel()->text(),
            QString("No synchronization has deleted or replaced a file at this destination yet."));
        window.view->recoverySheet()->reject();
        QTRY_VERIFY(!window.view->recoverySheet());

        QVERIFY(checkAndSynchronize(window.model()));
        // The contents are read before the album is removed, to compare the restored file byte for
        // byte.
        const std::string album = readFile(music / "Artist/Album B/01 Only.flac");
        fs::remove_all(music / "Artist/Album B");
        // The second run finds the album missing in the library, deletes it at the destination and
        // keeps it there for recovery.
        QVERIFY(checkAndSynchronize(window.model()));
        window.model().setShowProgress(false);

        window.named<LinkButton>("recoverDeletedFiles")->click();
        QTRY_VERIFY(window.view->recoverySheet() && !window.view->recoverySheet()->isWorking());
        RecoverDeletedFilesView* sheet = window.view->recoverySheet();
        // Two synchronizations were made but one is listed, as the first deleted and replaced
        // nothing.
        QCOMPARE(sheet->runList()->count(), 1);
        QVERIFY2(sheet->runList()->item(0)->text().contains("\n1 file \u00B7 "),
            qPrintable(sheet->runList()->item(0)->text()));
        // The tree follows the folders of the library, so the file sits two levels down: Artist,
        // Album B, 01 Only.flac.
        QTreeWidgetItem* artist = sheet->fileTree()->topLevelItem(0);
        QCOMPARE(artist->text(0), QString("Artist"));
        QCOMPARE(artist->child(0)->text(0), QString("Album B"));
        QCOMPARE(artist->child(0)->child(0)->text(0), QString("01 Only.flac"));
        QVERIFY(!sheet->restoreButton()->isEnabled());
        artist->child(0)->setSelected(true);
        artist->child(0)->child(0)->setSelected(true);
        // The folder and the file inside it are both selected, yet one path comes out, because the
        // folder already covers the file. Otherwise the same file would be restored, and counted,
        // twice.
        QCOMPARE(sheet->selectedPaths(), std::vector<std::string>{"Artist/Album B"});

        // Asked first; cancelled, nothing comes back.
        sheet->restoreButton()->click();
        QTRY_VERIFY(sheet->restoreConfirmation() && sheet->restoreConfirmation()->isVisible());
        QCOMPARE(sheet->restoreConfirmation()->text(), QString("Restore 1 file to the library?"));
        QVERIFY(sheet->restoreConfirmation()->informativeText().contains("\nArtist/Album B/01 Only.flac\n"));
        button(sheet->restoreConfirmation(), "Cancel")->click();
        QTRY_COMPARE(sheet->statusLabel()->text(), QString("Nothing restored."));
        // The folder must not even be created before the question is answered with Restore.
        QVERIFY(!fs::exists(music / "Artist/Album B"));

        sheet->restoreButton()->click();
        QTRY_VERIFY(sheet->restoreConfirmation() && sheet->restoreConfirmation()->isVisible());
        button(sheet->restoreConfirmation(), "Restore")->click();
        QTRY_COMPARE(sheet->statusLabel()->text(), QString("Restored 1 file to the library."));
        QCOMPARE(readFile(music / "Artist/Album B/01 Only.flac"), album);

        // The file now differs from the kept one. The selection is unchanged, so the same button
        // is pressed again, and this time the answer comes without a question.
        writeFile(music / "Artist/Album B/01 Only.flac", "tagged again since");
        sheet->restoreButton()->click();
        QTRY_COMPARE(
            sheet->statusLabel()->text(), QString("Nothing to restore: the library already has every file selected."));
        // The newer contents must survive: a restore fills gaps in the library and doesn't replace
        // what is there.
        QCOMPARE(readFile(music / "Artist/Album B/01 Only.flac"), "tagged again since");
    }

    // With the drive unplugged the sheet said no synchronization had deleted a file yet.
    void theRecoverySheetOfAMissingDestinationSaysItIsNotThere()
    {
        Window window;
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        const fs::path mirror = window.folder.makeFolder("Mirror");
        QVERIFY(readyToCheck(window.model(), music.string(), mirror));
        QVERIFY(checkAndSynchronize(window.model()));
        // Removing the album makes the second run delete something, so there is a history that the
        // sheet could wrongly deny.
        fs::remove_all(music / "Artist/Album B");
        QVERIFY(checkAndSynchronize(window.model()));
        window.model().setShowProgress(false);
        // Renaming stands in for unplugging: the chosen path is gone while the files and their
        // history go on existing elsewhere.
        fs::rename(mirror, window.folder.path() / "Unplugged");

        window.view->presentRecovery();
        QTRY_VERIFY(window.view->recoverySheet() && !window.view->recoverySheet()->isWorking());
        QCOMPARE(window.view->recoverySheet()->statusLabel()->text(),
            QString::fromStdString("The local destination folder is not available: " + mirror.string()
                + ". It was moved, renamed or deleted: choose it where it is now, or choose another destination."));
        QCOMPARE(window.view->recoverySheet()->runList()->count(), 0);
        // Confirms the premise: the kept files are there under the new name, so a sheet claiming
        // that nothing was ever deleted would be false.
        QVERIFY(fs::exists(window.folder.path() / "Unplugged/.vellora-versions"));
    }

    // Return pressed by habit ended a running synchronization: Stop was the sheet's default.
    // Space on the focused Stop ended it too. Now only a click, or Escape or Space and a
    // confirmation, stop it.
    void returnNeverStopsARunAndEscapeAndSpaceAskFirst()
    {
        // Declared before the window and so destroyed after it: the script stays on disk as long
        // as the window could use it.
        TemporaryFolder scripts;
        Window window(makeSlowRsync(scripts.path(), "mirror"));
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        QVERIFY(readyToCheck(window.model(), music.string(), window.folder.makeFolder("Mirror")));
        window.rail("Check Synchronization")->click();
        QVERIFY(waitUntilIdle(window.model()));
        window.model().startSynchronization();
        // The file appears once the slow script is running, so the keys below meet a run that is
        // really under way.
        QTRY_VERIFY(fs::exists(scripts.path() / "slow.pid"));
        QDialog* sheet = qobject_cast<QDialog*>(window.view->progressView()->window());
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(!window.view->progressView()->stopButton()->isDefault());
        // The hardest case for Return: in a dialog a focused button is the one that Return would
        // normally press.
        window.view->progressView()->stopButton()->setFocus();
        QTest::keyClick(sheet, Qt::Key_Return);
        // Return and the keypad's Enter are two different keys in Qt, so both are tried.
        QTest::keyClick(sheet, Qt::Key_Enter);
        QVERIFY(window.model().isSyncing());

        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(window.view->stopConfirmation() && window.view->stopConfirmation()->isVisible());
        QCOMPARE(
            window.view->stopConfirmation()->text(), QString("Stop the synchronization? Files copied so far stay."));
        // Continue is the default, so pressing Return out of habit in this box keeps the run going
        // as well.
        QCOMPARE(window.view->stopConfirmation()->defaultButton(), button(window.view->stopConfirmation(), "Continue"));
        QTest::keyClick(window.view->stopConfirmation(), Qt::Key_Return);
        QTRY_VERIFY(!window.view->stopConfirmation());
        QVERIFY(window.model().isSyncing());
        QVERIFY(sheet->isVisible());

        // Space presses a focused button by itself, so it is sent to Stop directly and must lead
        // to the question, not to the end of the run.
        QTest::keyClick(window.view->progressView()->stopButton(), Qt::Key_Space);
        QTRY_VERIFY(window.view->stopConfirmation() && window.view->stopConfirmation()->isVisible());
        button(window.view->stopConfirmation(), "Continue")->click();
        QTRY_VERIFY(!window.view->stopConfirmation());
        QVERIFY(window.model().isSyncing());

        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(window.view->stopConfirmation());
        button(window.view->stopConfirmation(), "Stop")->click();
        QVERIFY(waitUntilIdle(window.model()));
        // A run ended by the user has a phase of its own and isn't reported as a failure.
        QCOMPARE(window.model().syncPhase(), SyncOperationPhase::synchronizationStopped);
    }

    // A user who opened a sheet from the keyboard goes on from the control that opened it.
    void focusReturnsToWhatOpenedASheet()
    {
        Window window;
        QVERIFY(readyToCheck(
            window.model(), makeLibrary(window.folder.path() / "Music"), window.folder.makeFolder("Mirror")));
        window.view->activateWindow();
        // QApplication::focusWidget() returns null while none of the application's windows is
        // active, so the comparisons below need this wait and the ones after it.
        QVERIFY(QTest::qWaitForWindowActive(window.view.get()));
        AppRailButton* check = window.rail("Check Synchronization");
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Space);
        QVERIFY(waitUntilIdle(window.model()));
        QDialog* sheet = qobject_cast<QDialog*>(window.view->progressView()->window());
        QTRY_VERIFY(sheet->isActiveWindow());
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));

        // Here Escape closes the sheet without a question, because the check is over.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
        // What the window manager does once a sheet goes.
        window.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.view.get()));
        // A run's sheet hands the focus to the outcome the first time; then to its opener.
        QCOMPARE(QApplication::focusWidget(), window.view->outcomeBanner()->focusTarget());
        check->setFocus();
        // Opened through the model, with no click on a control. The sheet has to remember the
        // widget that had the focus, here the rail focused on the line before.
        window.model().setShowProgress(true);
        QTRY_VERIFY(sheet->isActiveWindow());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
        window.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.view.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(check));
    }

    // The row's bold title and its button are one control.
    void aRowsTitleActsAsItsButton()
    {
        Window window;
        const fs::path music = makeLibrary(window.folder.path() / "Music");
        // No library is chosen yet, so the title must do as little as its disabled button.
        QTest::mouseClick(window.label("Create index in source library"), Qt::LeftButton);
        QVERIFY(!window.model().isIndexingSource());
        window.pickedFolders = {music};
        QTest::mouseClick(window.label("Music Library"), Qt::LeftButton);
        QCOMPARE(window.model().configuration().sourcePath, music.string());
        QTest::mouseClick(window.label("Create index in source library"), Qt::LeftButton);
        QVERIFY(window.model().isIndexingSource());
        QVERIFY(waitUntilIdle(window.model()));

        // The title is disabled together with its button, which is also what keeps the next click
        // from opening the question.
        QVERIFY(!window.label("Start Synchronization")->isEnabled());
        QTest::mouseClick(window.label("Start Synchronization"), Qt::LeftButton);
        QVERIFY(!window.view->syncConfirmation());
        QVERIFY(window.model().chooseLocalDestination(window.folder.makeFolder("Mirror").string()));
        QTest::mouseClick(window.label("Check Synchronization"), Qt::LeftButton);
        QVERIFY(window.model().isChecking());
        QVERIFY(waitUntilIdle(window.model()));
        QVERIFY(window.label("Start Synchronization")->isEnabled());
        QTest::mouseClick(window.label("Start Synchronization"), Qt::LeftButton);
        QTRY_VERIFY(window.view->syncConfirmation());
    }

    // A check that fails must show its error under the preview, in the failure colour, and leave
    // the user able to try again.
    void failuresShowWhereTheyBelong()
    {
        TemporaryFolder scripts;
        // Fails for runs that carry --dry-run, as the check does. Asking for the version still
        // works, so the window finds rsync and the check can start at all.
        const auto script = makeFailingRsync(scripts.path(), " --dry-run ", 12);
        Window window(script);
        QTRY_VERIFY(window.model().localRsyncStatus().status == LocalRsyncStatus::Case::available);
        window.model().chooseSource(window.folder.makeFolder("Music").string());
        window.model().chooseLocalDestination(window.folder.makeFolder("Mirror").string());
        window.rail("Check Synchronization")->click();
        QVERIFY(waitUntilIdle(window.model()));
        QLabel* error = window.named<QLabel>("previewError");
        QVERIFY(error->isVisible());
        // The label must show the model's message word for word, not a general text.
        QCOMPARE(error->text().toStdString(), *window.model().errorMessage());
        QCOMPARE(error->palette().color(QPalette::WindowText), AppDesign::failure(error->palette()));
        QVERIFY(!window.rail("Start Synchronization")->isEnabled());
        // Start stays closed without a valid preview, but Check must be open again, or the user
        // could not get out of the failure.
        QVERIFY(window.rail("Check Synchronization")->isEnabled());
    }

    // Here the check succeeds and the copy after it fails, so the error belongs to the
    // synchronization row and the preview must stay free of it.
    void aFailedSynchronizationShowsInTheSyncRowOnly()
    {
        TemporaryFolder scripts;
        // The option is carried by the run that copies and not by the check, so the failure
        // strikes after a good preview.
        const auto script = makeFailingRsync(scripts.path(), " --no-inc-recursive ", 11);
        Window window(script);
        QTRY_VERIFY(window.model().localRsyncStatus().status == LocalRsyncStatus::Case::available);
        // Something to copy, so that the mirror runs.
        writeFile(window.folder.makeFolder("Music") / "notes.txt", "liner notes");
        window.model().chooseSource((window.folder.path() / "Music").string());
        window.model().chooseLocalDestination(window.folder.makeFolder("Mirror").string());
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));
        window.model().startSynchronization();
        QVERIFY(waitUntilIdle(window.model()));
        QVERIFY(window.model().errorMessage());
        QVERIFY(!window.named<QLabel>("previewError")->isVisible());
        QCOMPARE(window.named<QLabel>("phaseTitle")->text(), QString("Synchronization failed"));
        QVERIFY(
            window.named<SummaryRowsView>("completedSummary")->texts().contains("New index published: Not completed"));
        // The bar goes back to the start, since a partly filled one would look like a run still
        // going on.
        QCOMPARE(window.named<AppThinProgressBar>("syncBar")->fraction(), 0.0);

        // Why it failed stays under the row once the log is closed, and after a check, until
        // the next synchronization starts.
        window.model().setShowProgress(false);
        QLabel* failure = window.named<QLabel>("syncFailure");
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->text().toStdString(), *window.model().errorMessage());
        QCOMPARE(failure->palette().color(QPalette::WindowText), AppDesign::failure(failure->palette()));
        window.model().startCheck();
        QVERIFY(waitUntilIdle(window.model()));
        // The check clears the model's error while the row goes on showing it, so the row can't
        // simply mirror errorMessage().
        QVERIFY(!window.model().errorMessage());
        QVERIFY(failure->isVisible());
        window.model().startSynchronization();
        // Hidden as soon as the next run starts. The same script then makes that run fail too,
        // which brings the message back at the end.
        QVERIFY(!failure->isVisible());
        QVERIFY(waitUntilIdle(window.model()));
        QVERIFY(failure->isVisible());
    }

    // An index that could not be made says so under Library Index, not under Sync Preview.
    void anIndexFailureShowsUnderTheIndexRow()
    {
        Window window;
        const fs::path music = window.folder.makeFolder("Music");
        window.model().chooseSource(music.string());
        // Removed after it was chosen, so the window still offers the index and finds the folder
        // missing on the click, before any work that would have to be awaited.
        fs::remove(music);
        window.rail("Create Index in Source Library")->click();
        QLabel* failure = window.named<QLabel>("indexFailure");
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->text(),
            QString("The source music folder is not available. Choose it again before creating the index."));
        QVERIFY(!window.named<QLabel>("previewError")->isVisible());
    }

    // Covers the picker with one remote location saved: its entries and their order, moving
    // through them by keyboard, and removing the location.
    void destinationPopoverEntries()
    {
        Window window;
        window.model().chooseLocalDestination(window.folder.makeFolder("Mirror").string());
        DestinationProfile nas{.id = Uuid::generate(),
            .name = "NAS",
            .kind = DestinationKind::remote,
            .user = "alice",
            .host = "nas.local",
            .path = "/srv/music/"};
        // Saving also selects the location, as the next line shows, so it takes the place of the
        // local folder chosen before.
        window.model().saveRemoteDestination(nas);
        QVERIFY(window.shows("NAS"));
        // Read before the event loop turns again, so no answer can have come in and the host need
        // not exist.
        QCOMPARE(
            window.named<QLabel>("remoteRsyncStatus")->text(), QString("Remote  detecting rsync\u2026 \u00B7 NAS"));

        window.view->showDestinationPicker();
        QStringList texts;
        for (auto* entry : window.view->destinationPopover()->entries())
            texts << entry->text();
        // The saved location comes first. Removing is offered because the current destination is a
        // remote one.
        QCOMPARE(texts,
            (QStringList{
                "NAS", "Add Remote Location\u2026", "Folder or Drive\u2026", "Remove Current Remote Location\u2026"}));
        // The mark on the current entry has to be put into words as well, for screen readers.
        QCOMPARE(window.popoverEntry("NAS")->accessibleDescription(), QString("Selected"));
        // The arrow keys move through the entries as in a menu, round the end, and Return chooses.
        DestinationPopover* popover = window.view->destinationPopover();
        QTest::keyClick(popover, Qt::Key_Down);
        QCOMPARE(popover->focusWidget(), window.popoverEntry("NAS"));
        QTest::keyClick(popover, Qt::Key_Down);
        QCOMPARE(popover->focusWidget(), window.popoverEntry("Add Remote Location\u2026"));
        // From the second entry, the first Up goes back to NAS and the next one passes the top and
        // lands on the last. The Down that follows passes the end and returns to NAS, which Return
        // then chooses.
        QTest::keyClick(popover, Qt::Key_Up);
        QTest::keyClick(popover, Qt::Key_Up);
        QCOMPARE(popover->focusWidget(), window.popoverEntry("Remove Current Remote Location\u2026"));
        // Return chooses the focused entry.
        QTest::keyClick(popover, Qt::Key_Down);
        QTest::keyClick(popover, Qt::Key_Return);
        QTRY_VERIFY(!window.view->destinationPopover());
        QCOMPARE(window.model().configuration().destination, nas);

        window.view->showDestinationPicker();
        window.popoverEntry("Remove Current Remote Location\u2026")->click();
        QTRY_VERIFY(window.view->removeRemoteConfirmation());
        QMessageBox* confirmation = window.view->removeRemoteConfirmation();
        QCOMPARE(confirmation->text(),
            QString("This removes the saved location from Vellora Sync. It does not delete "
                    "music or SSH keys from the server."));
        button(confirmation, "Remove")->click();
        // Removing the current location leaves the default destination, not the local folder that
        // was chosen before it.
        QTRY_COMPARE(window.model().configuration().destination, DestinationProfile::defaultDestination());
        QVERIFY(window.model().remoteDestinations().empty());
        QVERIFY(window.shows("Choose Destination"));
    }

    // Opens the licences and the remote location sheet from the controls that lead to them, then
    // sends an unusable host through the second one.
    void sheetsOpenFromTheirControls()
    {
        Window window;
        window.named<LinkButton>("licenses")->click();
        QTRY_VERIFY(window.view->licensesSheet() && window.view->licensesSheet()->isVisible());
        window.view->licensesSheet()->reject();

        window.view->showDestinationPicker();
        window.popoverEntry("Add Remote Location\u2026")->click();
        QTRY_VERIFY(window.view->remoteLocationSetup());
        RemoteLocationSetupView* sheet = window.view->remoteLocationSetup();
        sheet->nameField()->setText("Bad host");
        // A host that begins with a dash would be read by ssh as an option instead of a name, so
        // it has to be refused with an error.
        sheet->hostField()->setText("-oProxyCommand=evil");
        sheet->userField()->setText("music");
        sheet->folderField()->setText("/srv/music");
        sheet->passwordField()->setText("secret");
        sheet->connectButton()->click();
        QTRY_VERIFY(sheet->errorLabel()->isVisible());
        // A failed attempt empties the password field while the sheet stays open, so the password
        // has to be typed again for the next try.
        QCOMPARE(sheet->passwordField()->text(), QString());
        QVERIFY(sheet->isVisible());
        // A location that could not be set up must not turn up among the saved ones.
        QVERIFY(window.model().remoteDestinations().empty());
        sheet->cancelButton()->click();
        QTRY_VERIFY(!window.view->remoteLocationSetup());
    }
};

} // namespace vellora

// Makes the QApplication that widgets need before the first test runs. The moc output is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(vellora::ContentViewTest)
#include "ContentViewTest.moc"
