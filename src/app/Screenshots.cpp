// vellora-sync-screenshots <folder>: drives the real window through its main states on
// temporary folders and writes a PNG of each, and of every sheet, popover and dialog, so the
// interface can be looked at without a display (it runs on Qt's offscreen platform).
#include "BuildSettings.h"
#include "ContentView.h"
#include "WindowPlacement.h"
#include "engine/BundledRsync.h"
#include "views/AppDesign.h"
#include "views/AppStyle.h"
#include "views/DestinationPopover.h"
#include "views/RecoverDeletedFilesView.h"
#include "views/RemoteLocationSetupView.h"
#include "views/SyncProgressView.h"
#include "views/SyncThirdPartyLicensesView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using namespace vellora;
namespace fs = std::filesystem;

// Pictures go into folder, which must exist before the first save, because writing a pixmap
// creates no folders; main creates it.
struct Shooter {
    fs::path folder;
    int written = 0;

    void save(QWidget* widget, const std::string& name)
    {
        // Pending layout, polish and paint events run first, so the grab shows the widget as the
        // latest change of state left it.
        QApplication::processEvents();
        const fs::path file = folder / (name + ".png");
        // The widget is rendered on its own, so nothing that lies over it gets into the picture,
        // and the ".png" ending selects the format.
        if (!widget->grab().save(QString::fromStdString(file.string())))
            throw std::runtime_error("cannot write " + file.string());
        std::cout << file.string() << '\n';
        ++written;
    }

    /// As the light scheme shows it, then as the dark one does, as "<name>-dark".
    void saveInBothSchemes(QWidget* widget, const std::string& name)
    {
        save(widget, name);
        // The palette belongs to the whole application, so the earlier one is kept and put back:
        // otherwise each later picture would start out dark. The second save handles events first,
        // which lets the widget take the new colours before it is grabbed.
        const QPalette light = QApplication::palette();
        QApplication::setPalette(AppDesign::palette(true));
        save(widget, name + "-dark");
        QApplication::setPalette(light);
    }
};

/// Lets the event loop run until `done` holds or `milliseconds` have passed.
template <typename Predicate> bool waitFor(Predicate done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so one that already holds returns true without
    // any event being handled, even with 0 milliseconds.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Events get about 20 ms at a time, so that the condition and the deadline are looked at
        // in between; one long handler can still overrun the deadline.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void writeFile(const fs::path& path, const std::string& contents)
{
    // Parents are made here, so callers can name a file in an album that does not exist yet.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement: the file is complete before
    // a caller sets its time or permissions or runs it.
    std::ofstream(path, std::ios::binary) << contents;
}

/// A FLAC file of metadata only, as the index reads it: stream properties and tags.
std::string flacTrack(const std::vector<std::string>& tags)
{
    std::string file = "fLaC";
    // Appends the lowest `bytes` bytes of the value, highest first: bigEndian(34, 3) adds 00 00
    // 22. It writes into `file` by reference, which the swaps below rely on.
    const auto bigEndian = [&file](std::uint64_t value, int bytes) {
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
            file += static_cast<char>((value >> shift) & 0xFF);
    };
    // The lengths inside a Vorbis comment run the other way round from the rest of FLAC: 7 becomes
    // 07 00 00 00.
    const auto littleEndian = [&file](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            file += static_cast<char>((value >> shift) & 0xFF);
    };
    bigEndian(0x00, 1); // STREAMINFO, not last
    // The block's length without its 4-byte header, which the fields below must add up to: 2 + 2 +
    // 6 + 8 + 16 = 34.
    bigEndian(34, 3);
    bigEndian(4096, 2);
    bigEndian(4096, 2);
    // The smallest and largest frame size, 3 bytes each, where zero means unknown.
    bigEndian(0, 6);
    const std::uint64_t sampleRate = 44100, channels = 2, bitsPerSample = 16, samples = std::uint64_t{44100} * 200;
    // Four fields share 64 bits: 20 for the rate, 3 for the channels less one, 5 for the sample
    // bits less one and 36 for the sample count. 200 seconds at 44100 make 8820000 samples, well
    // within 36 bits.
    bigEndian(sampleRate << 44 | (channels - 1) << 41 | (bitsPerSample - 1) << 36 | samples, 8);
    // The checksum of the audio, where zeros mean that none was computed.
    file.append(16, '\0');
    std::string comments;
    // Sets the first block aside and leaves `file` empty, so the two lambdas now write the comment
    // block. It is built apart because its length has to stand in front of it.
    std::swap(file, comments);
    littleEndian(7);
    file += "example";
    littleEndian(static_cast<std::uint32_t>(tags.size()));
    for (const std::string& tag : tags) {
        littleEndian(static_cast<std::uint32_t>(tag.size()));
        file += tag;
    }
    // Swaps back: `file` is the stream again, and `comments` holds the finished block.
    std::swap(file, comments);
    // The top bit, 0x80, marks the last metadata block, and 4 is the type of the comment block.
    bigEndian(0x84, 1); // VORBIS_COMMENT, last
    bigEndian(comments.size(), 3);
    // No audio frames follow. With the three tags shoot gives "Track 1" of "Album 1", the comments
    // take 82 bytes and the whole file 4 + 38 + 4 + 82 = 128.
    return file + comments;
}

// A model that is not busy ends the wait at once, so this relies on the start calls having marked
// it busy before they return. It waits only for the end, not for success: a failed rsync run does
// not throw here, but two minutes without an end do.
void waitUntilIdle(SyncViewModel& model)
{
    if (!waitFor([&] { return !model.isBusy(); }, 120000))
        throw std::runtime_error("the operation did not end");
}

// Opens a shown window on a settings folder. Windows opened one after another on the same folder
// find the source and destination chosen in the first, which is how the later scenes of shoot get
// theirs.
std::unique_ptr<ContentView> window(const fs::path& settings, std::optional<fs::path> rsync)
{
    SyncViewModelServices services = SyncViewModelServices::inFolder(settings, std::move(rsync));
    // Has to be set before the services are moved into the model on the next line.
    services.watchesVolumes = false;
    auto view = std::make_unique<ContentView>(std::make_unique<SyncViewModel>(std::move(services)));
    view->resize(WindowPlacement::preferredSize());
    view->show();
    // The version is read while events are handled, and any result but `checking` ends the wait,
    // so no picture catches the window still looking for its rsync.
    if (!waitFor([&] { return view->model().localRsyncStatus().status != LocalRsyncStatus::Case::checking; }, 30000))
        throw std::runtime_error("the rsync version was not read");
    return view;
}

/// The packaged rsync with the mirror's lines held back, so the picture of a synchronization
/// under way catches it with its time left.
fs::path pacedRsync(const fs::path& work)
{
    const std::string rsync = BundledRsync::executablePath().value_or("/usr/bin/rsync").string();
    const fs::path paced = work / "paced-rsync";
    // Blanks around the joined arguments let a pattern match the first and last one as a whole
    // word too. Dry runs are sorted out first and go straight to the exec at the end; a run with
    // --no-inc-recursive has each line of its output followed by a pause of 0.7 seconds. A
    // pipeline ends with the status of its last command, so rsync's own goes through a file,
    // written before the pipe closes and thus before the loop can end.
    writeFile(paced,
        "#!/bin/sh\ncase \" $* \" in *' --dry-run '*) ;; *' --no-inc-recursive '*)\n"
        "  { '"
            + rsync + "' \"$@\"; echo $? > '" + (work / "status").string()
            + "'; } |\n"
              "    while IFS= read -r line; do printf '%s\\n' \"$line\"; sleep 0.7; done\n"
              "  exit $(cat '"
            + (work / "status").string() + "') ;;\nesac\nexec '" + rsync + "' \"$@\"\n");
    // The file was written without the right to execute, which it needs to be started as a
    // program.
    fs::permissions(paced, fs::perms::owner_all);
    return paced;
}

/// A stand-in rsync that fails every run whose arguments hold `pattern` with rsync's own
/// `complaint`, as a broken drive makes it fail, and runs the packaged one otherwise.
fs::path complainingRsync(
    const fs::path& work, const std::string& name, const std::string& pattern, const std::string& complaint)
{
    const fs::path script = work / name;
    // Callers put blanks around `pattern` to match one whole argument, as in " --dry-run ". The
    // complaint goes to standard error, and 23 is the status rsync itself gives for a partial
    // transfer.
    writeFile(script,
        "#!/bin/sh\ncase \" $* \" in *'" + pattern + "'*) echo '" + complaint + "' >&2; exit 23 ;; esac\nexec '"
            + BundledRsync::executablePath().value_or("/usr/bin/rsync").string() + "' \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

/// A window that checked, synchronized and closed its log. Its tracks are tags without audio,
/// which decoding takes for damaged: they are copied all the same.
void checkAndSynchronize(ContentView& view)
{
    // Each start only begins its work, so the check is waited for before the synchronization
    // begins.
    view.model().startCheck();
    waitUntilIdle(view.model());
    view.model().startSynchronization(SyncRequest{.copiesDamagedSources = true});
    waitUntilIdle(view.model());
    view.model().setShowProgress(false);
}

/// What the two synchronizations before kept: a deleted album and a replaced track.
void shootRecovery(Shooter& shooter, ContentView& view)
{
    // Two earlier synchronizations on this destination are required, because the sheet must list a
    // second run for row 1 to exist.
    view.presentRecovery();
    RecoverDeletedFilesView* sheet = view.recoverySheet();
    if (!waitFor([&] { return !sheet->isWorking(); }, 30000))
        throw std::runtime_error("the kept files were not read");
    // The older run, whose album is no longer in the library.
    sheet->runList()->setCurrentRow(1);
    // Relies on the tree showing the files of the run chosen just before.
    sheet->fileTree()->topLevelItem(0)->setSelected(true);
    shooter.saveInBothSchemes(sheet, "sheet-recover-deleted-files");
    sheet->restoreButton()->click();
    // The click only asks for a preview; the confirmation appears later, so its pointer is polled
    // until it is set.
    if (!waitFor([&] { return sheet->restoreConfirmation() != nullptr; }, 30000))
        throw std::runtime_error("the restore was not previewed");
    shooter.save(sheet->restoreConfirmation(), "dialog-restore-files");
    // Turned down, so the library stays as it was for the scenes that follow.
    sheet->restoreConfirmation()->reject();
    sheet->reject();
}

// The scenes share one library, one mirror and, after the first window, one settings folder, and
// each builds on what those before it left there. Moving or dropping a scene therefore changes the
// later pictures. Each window is destroyed before the next opens.
void shoot(Shooter& shooter, const fs::path& work)
{
    const fs::path source = work / "Music";
    for (int album = 1; album <= 3; ++album)
        for (int track = 1; track <= 4; ++track)
            writeFile(source / "Artist" / ("Album " + std::to_string(album)) / ("0" + std::to_string(track) + ".flac"),
                flacTrack({"TITLE=Track " + std::to_string(track), "ALBUM=Album " + std::to_string(album),
                    "MUSICBRAINZ_ALBUMID=release-" + std::to_string(album)}));
    writeFile(source / "Artist/notes.txt", "liner notes");
    fs::create_directories(work / "Mirror");
    // Only the destination has this file, so the first synchronization has something to delete and
    // the recovery sheet gets its older run.
    writeFile(work / "Mirror/Old Album/01.flac", "gone from the source");

    // This window has a settings folder of its own, so nothing is chosen in it.
    auto empty = window(work / "empty-settings", BundledRsync::executablePath());
    shooter.save(empty.get(), "main-empty");
    empty->showDestinationPicker();
    shooter.save(empty->destinationPopover(), "popover-destination");
    empty->destinationPopover()->close();
    empty.reset();

    // Only this window gets the slowed rsync, since only here is a picture taken in the middle of
    // a synchronization.
    auto view = window(work / "settings", pacedRsync(work));
    SyncViewModel& model = view->model();
    // The later windows on this settings folder choose nothing themselves and depend on these two
    // choices.
    model.chooseSource(source.string());
    model.chooseLocalDestination((work / "Mirror").string());
    model.startCheck();
    waitUntilIdle(model);
    shooter.saveInBothSchemes(view->progressView()->window(), "sheet-preview");
    model.setShowProgress(false);
    shooter.save(view.get(), "main-checked");
    model.setShowSyncConfirmation(true);
    shooter.save(view->syncConfirmation(), "dialog-start-synchronization");
    // The button that starts the synchronization is found by its role, so its wording may change.
    for (QAbstractButton* button : view->syncConfirmation()->buttons())
        if (view->syncConfirmation()->buttonRole(button) != QMessageBox::RejectRole)
            button->click();
    // There may be no progress text at first, hence the empty default, which does not end in "
    // left".
    if (!waitFor([&] { return model.syncProgressText().value_or("").ends_with(" left"); }, 60000))
        throw std::runtime_error("the synchronization never said its time left");
    // Hiding the sheet does not end the synchronization: the window is pictured while it runs,
    // then the sheet returns and the end is waited for.
    model.setShowProgress(false);
    shooter.save(view.get(), "main-synchronizing");
    model.setShowProgress(true);
    waitUntilIdle(model);
    shooter.saveInBothSchemes(view->progressView()->window(), "sheet-progress");
    model.setShowProgress(false);
    shooter.saveInBothSchemes(view.get(), "main-synchronized");

    view->showDestinationPicker();
    shooter.saveInBothSchemes(view->destinationPopover(), "popover-destination-chosen");
    for (auto* entry : view->destinationPopover()->entries())
        if (entry->text().startsWith(QStringLiteral("Add Remote")))
            entry->click();
    waitFor([&] { return view->remoteLocationSetup() != nullptr; }, 5000);
    shooter.save(view->remoteLocationSetup(), "sheet-remote-location");
    view->remoteLocationSetup()->reject();

    SyncThirdPartyLicensesView licenses;
    licenses.resize(680, 560);
    licenses.show();
    shooter.save(&licenses, "sheet-licenses");
    view->presentDestinationSettings();
    shooter.saveInBothSchemes(view->settingsSheet(), "sheet-destination-settings");
    view->settingsSheet()->reject();
    view->presentHelp();
    shooter.saveInBothSchemes(view->helpSheet(), "sheet-help");
    view->helpSheet()->reject();
    view->presentShortcuts();
    shooter.saveInBothSchemes(view->shortcutsSheet(), "sheet-keyboard-shortcuts");
    view->shortcutsSheet()->reject();
    view->presentAbout();
    shooter.saveInBothSchemes(view->aboutSheet(), "sheet-about");
    view->aboutSheet()->reject();
    // popup returns at once where exec would block until the menu closes, so the picture can be
    // taken while it is open.
    view->mainMenu()->popup(view->mapToGlobal(QPoint(view->width() - 40, 60)));
    shooter.saveInBothSchemes(view->mainMenu(), "menu-main");
    view->mainMenu()->hide();
    view.reset();

    // A synchronization that went on past a damaged track, and names it.
    writeFile(source / "Artist/Album 3/04.flac", "cut short");
    // The 9 bytes just written replace a track of 128, so the size alone shows a modified file.
    // The track they replace becomes the newer run in the recovery sheet.
    auto damaged = window(work / "settings", BundledRsync::executablePath());
    checkAndSynchronize(*damaged);
    shooter.save(damaged.get(), "main-unreadable-file");
    shootRecovery(shooter, *damaged);
    damaged.reset();

    // A verification that found a copy differing from the source, with the same size and time.
    const fs::path notes = work / "Mirror/Artist/notes.txt";
    // Taken before the rewrite and put back after it. Both texts have 11 bytes, so size and time
    // still match and only reading the contents shows the change.
    const auto notesTime = fs::last_write_time(notes);
    writeFile(notes, "liner n0tes");
    fs::last_write_time(notes, notesTime);
    auto verified = window(work / "settings", BundledRsync::executablePath());
    verified->presentVerificationConfirmation();
    shooter.save(verified->verificationConfirmation(), "dialog-verify-contents");
    for (QAbstractButton* button : verified->verificationConfirmation()->buttons())
        if (button->text() == QStringLiteral("Verify"))
            button->click();
    waitUntilIdle(verified->model());
    shooter.saveInBothSchemes(verified->progressView()->window(), "sheet-contents-verified");
    verified->model().setShowProgress(false);
    shooter.save(verified.get(), "main-contents-verified");
    verified.reset();

    // A re-tagged track whose source looks damaged: the question names it and offers to copy it.
    writeFile(source / "Artist/Album 2/01.flac",
        flacTrack({"TITLE=Track 1 (Remastered)", "ALBUM=Album 2", "MUSICBRAINZ_ALBUMID=release-2"}));
    // The longer title adds 13 bytes to the track, 141 in place of 128, so the check finds it
    // modified.
    auto retagged = window(work / "settings", BundledRsync::executablePath());
    retagged->model().startCheck();
    waitUntilIdle(retagged->model());
    retagged->model().setShowProgress(false);
    retagged->model().setShowSyncConfirmation(true);
    shooter.saveInBothSchemes(retagged->syncConfirmation(), "dialog-start-synchronization-damaged-source");
    retagged->syncConfirmation()->reject();
    // Synchronized without it: the sheet offers its copy at the destination back.
    retagged->model().startSynchronization();
    waitUntilIdle(retagged->model());
    shooter.saveInBothSchemes(retagged->progressView()->window(), "sheet-damaged-source-kept");
    retagged->progressView()->restoreButton()->click();
    waitFor([&] { return retagged->restoreConfirmation() != nullptr; }, 5000);
    shooter.save(retagged->restoreConfirmation(), "dialog-restore-from-destination");
    // Turned down, so the re-tagged source is not replaced.
    retagged->restoreConfirmation()->reject();
    retagged->model().setShowProgress(false);
    shooter.save(retagged.get(), "main-damaged-source-kept");
    retagged.reset();

    // A check whose rsync fails, as a missing or broken destination makes it fail.
    const fs::path failing = complainingRsync(
        work, "failing-rsync", " --dry-run ", "rsync: change_dir \"/Mirror\" failed: Input/output error (5)");
    // The failing argument belongs to dry runs, so the check itself ends with the complaint.
    auto failed = window(work / "settings", failing);
    failed->model().startCheck();
    waitUntilIdle(failed->model());
    failed->model().setShowProgress(false);
    shooter.save(failed.get(), "main-failed");
    failed.reset();

    // A synchronization onto a drive that turned read-only: why stays under the Sync row.
    const fs::path readOnly = complainingRsync(work, "read-only-rsync", " --no-inc-recursive ",
        "rsync: [receiver] mkstemp \"" + (work / "Mirror/Artist/.05.flac.Xq3bZ1").string()
            + "\" failed: Read-only file system (30)");
    // A new track, so that the synchronization has something to copy.
    writeFile(source / "Artist/Album 1/05.flac", flacTrack({"TITLE=Track 5", "MUSICBRAINZ_ALBUMID=release-1"}));
    auto syncFailed = window(work / "settings", readOnly);
    checkAndSynchronize(*syncFailed);
    // checkAndSynchronize closed the sheet, so it is opened again to show the failure.
    syncFailed->model().setShowProgress(true);
    shooter.saveInBothSchemes(syncFailed->progressView()->window(), "sheet-sync-failed");
    syncFailed->progressView()->detailsToggle()->click();
    shooter.saveInBothSchemes(syncFailed->progressView()->window(), "sheet-sync-failed-details");
    syncFailed->model().setShowProgress(false);
    shooter.saveInBothSchemes(syncFailed.get(), "main-sync-failed");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: vellora-sync-screenshots <folder>\n";
        return 2;
    }
    // A platform that is already set is kept. QApplication reads the variable when it is
    // constructed, so this has to come first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QString::fromUtf8(BuildSettings::version));
    // Light whatever the desktop prefers: saveInBothSchemes takes the palette it finds for the
    // light one.
    AppStyle::install(false);
    Shooter shooter{fs::absolute(argv[1])};
    fs::create_directories(shooter.folder);
    // The process number keeps two runs at the same time out of each other's folder.
    const fs::path work = fs::temp_directory_path() / ("vellora-screenshots-" + std::to_string(::getpid()));
    try {
        shoot(shooter, work);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        // The windows were destroyed when the exception left shoot, so the work folder goes last
        // here as well; pictures already written stay.
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
