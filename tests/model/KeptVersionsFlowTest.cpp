/*
 * Synchronizes a small library onto a local folder, then reads the destination's versions folder
 * to see which files were kept, when old runs go and what a restore hands out. A first
 * synchronization lays the base and keeps nothing, because nothing is there yet to delete or
 * replace. The cases then change the source, or plant run folders named by date and time, and
 * synchronize again; each synchronization needs a check before it. Most cases go through the view
 * model and its log, while the last asks SyncEngine directly for the list and the restore.
 */
#include "ErrorOf.h"
#include "ModelFixture.h"
#include "engine/KeptVersions.h"
#include "engine/SyncEngine.h"
#include "engine/SyncEngineError.h"

#include <QTest>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;

/// What a synchronization keeps of what it deletes or replaces, with the real rsync onto a
/// local folder.
class KeptVersionsFlowTest : public QObject {
    Q_OBJECT

    /// The one run folder the destination keeps.
    static fs::path onlyRun(const fs::path& destination)
    {
        // Collects every entry instead of taking the first, so that an unexpected second run is
        // noticed.
        std::vector<fs::path> runs;
        for (const auto& entry : fs::directory_iterator(destination / KeptVersions::folderName))
            runs.push_back(entry.path());
        // None or several runs give an empty path, whose file name is no run time, so the caller's
        // check of the name fails before files of the wrong run are compared.
        return runs.size() == 1 ? runs.front() : fs::path();
    }

    /// A run the destination keeps, as an earlier synchronization left it.
    static void keepRun(const fs::path& destination, const std::string& run, std::optional<std::int64_t> sequence)
    {
        const fs::path folder = destination / KeptVersions::folderName / run;
        fs::create_directories(folder / "Artist");
        writeFile(folder / "Artist/old.flac", "old");
        // Without a sequence no record is written, and the folder's name is all that dates the
        // run. With one, the name must be a time that runTime can read, because its result is
        // dereferenced unchecked.
        if (sequence)
            writeFile(folder / KeptVersions::recordFileName,
                KeptVersions::recordContents({*sequence, *KeptVersions::runTime(run)}));
    }

    /// Changes a file of the library and synchronizes, so the run keeps its earlier copy.
    static bool replaceAndSynchronize(SyncViewModel& model, const fs::path& source, const std::string& contents)
    {
        // The new contents go to the destination, and what they replace goes to the run's folder.
        // A text passed here is therefore found among the kept files only after the next call.
        writeFile(source / "Artist/notes.txt", contents);
        return checkAndSynchronize(model);
    }

    /// Why `restore` was refused; empty when it was not.
    template <typename Restore> static std::string refusal(Restore restore)
    {
        // Only std::invalid_argument counts as a refusal. The empty text for no error also fails
        // the callers' starts_with, so a restore that was wrongly allowed does not pass.
        const auto error = errorOf<std::invalid_argument>(restore);
        return error ? error->what() : "";
    }

    static std::vector<SummaryRow> previewRows(const SyncViewModel& model)
    {
        // Counts are written as plain digits, so the rows can be compared as text whatever the
        // locale.
        return summaryRows(
            model.preview().summary(), std::nullopt, SummaryWording::preview,
            [](std::int64_t count) { return std::to_string(count); }, std::nullopt,
            model.keptVersionsNote(SummaryWording::preview));
    }

private slots:
    // A deleted album and a replaced track are found under the run's folder byte for byte; the
    // clutter cleaned up is not kept; the versions folder is never mirrored, deleted or counted.
    void deletedAndReplacedFilesAreKeptUnderTheRunsFolder()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        QVERIFY(checkAndSynchronize(model));
        QVERIFY2(!fs::exists(destination / KeptVersions::folderName), "nothing was deleted or replaced");

        // Both are read from the destination before anything changes, since a run keeps the
        // destination's copy and not the source's.
        const std::string album = readFile(destination / "Artist/Album B/01 Only.flac");
        const std::string before = readFile(destination / "Artist/notes.txt");
        fs::remove_all(source / "Artist/Album B");
        // The new text differs in length, so rsync sees the change by size even if both files have
        // the same time.
        writeFile(source / "Artist/notes.txt", "new liner notes, longer than before");
        // This file exists only at the destination and goes too, but as clutter: it is neither
        // counted among the deletions previewed below nor kept.
        writeFile(destination / "Artist/._notes.txt", "clutter");
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        // One deletion is the track of Album B and one modification is notes.txt. Together they
        // are the two files that the log reports as kept after the run.
        QVERIFY(std::ranges::count(previewRows(model), SummaryRow{"Files to delete", "1 (kept 90 days)"}) == 1);
        QVERIFY(std::ranges::count(previewRows(model), SummaryRow{"Modified files", "1 (kept 90 days)"}) == 1);
        QVERIFY2(model.syncConfirmationMessage().find("can be recovered until ") != std::string::npos,
            model.syncConfirmationMessage().c_str());
        model.startSynchronization();
        QVERIFY(waitUntilIdle(model));
        QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);

        const fs::path run = onlyRun(destination);
        // The folder's name must read back as a time, since retention relies on that to tell a
        // run's age.
        QVERIFY(KeptVersions::runTime(run.filename().string()));
        QCOMPARE(readFile(run / "Artist/Album B/01 Only.flac"), album);
        QCOMPARE(readFile(run / "Artist/notes.txt"), before);
        QVERIFY(!fs::exists(run / "Artist/._notes.txt"));
        QVERIFY(!fs::exists(destination / "Artist/Album B"));
        const std::string where = std::string(KeptVersions::folderName) + "/" + run.filename().string();
        QVERIFY2(logOf(model).contains(("Kept 2 deleted or replaced files in " + where + " for 90 days").c_str()),
            logOf(model));
        // The preview can only say for how long files will be kept; once the run is over, the note
        // names the folder they are in.
        QCOMPARE(model.keptVersionsNote(SummaryWording::completed), std::optional("kept in " + where));

        // Never mirrored, deleted or counted: the next check finds nothing to do.
        model.startCheck();
        QVERIFY(waitUntilIdle(model));
        // The source has no versions folder, so a plain comparison would list its contents for
        // deletion. No changes means that it was left out.
        QVERIFY(!model.preview().hasChanges());
        QVERIFY(fs::exists(run / "Artist/Album B/01 Only.flac"));
        // Both sides count four files: two tracks of Album A, the track in Unknown and notes.txt.
        // The run's folder is outside the count.
        QCOMPARE(mirroredFilesOf(destination).count, mirroredFilesOf(source).count);
    }

    // Runs older than the retention go at the start of a synchronization, oldest first and
    // logged, but never the last runs; with versions off nothing new is kept.
    void retentionPrunesAtTheStartAndOffKeepsNothing()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        const fs::path versions = destination / KeptVersions::folderName;
        // All six are years past the 90 days, so by age alone every one would go. That March
        // survives shows that a number of the latest runs is spared whatever their age.
        for (const char* run : {"2020-01-01 080000", "2020-02-01 080000", "2020-03-01 080000", "2020-04-01 080000",
                 "2020-05-01 080000", "2020-06-01 080000"})
            keepRun(destination, run, std::nullopt);
        // The planted runs have no record, so their folder names alone must be enough to prune
        // them.
        SyncViewModel model(servicesIn(folder, keepAwake));
        QVERIFY(readyToCheck(model, source.string(), destination));
        QVERIFY(checkAndSynchronize(model));
        QVERIFY(!fs::exists(versions / "2020-01-01 080000"));
        QVERIFY(!fs::exists(versions / "2020-02-01 080000"));
        QVERIFY(fs::exists(versions / "2020-03-01 080000/Artist/old.flac"));
        QVERIFY2(logOf(model).contains(
                     "Removed the files kept from the synchronization of 2020-01-01 080000 (older than 90 days)"),
            logOf(model));

        // Not every number of days is accepted: 10 is refused, while 0 is accepted and turns the
        // keeping off.
        QVERIFY(!model.setKeptVersionDays(10));
        QVERIFY(model.setKeptVersionDays(0));
        QCOMPARE(model.keptVersionDays(), std::int64_t{0});
        fs::remove_all(source / "Artist/Album B");
        QVERIFY(checkAndSynchronize(model));
        QVERIFY(!fs::exists(destination / "Artist/Album B"));
        // Looks for the deleted track by name, because the versions folder itself still holds the
        // planted runs and cannot be expected to be empty.
        for (const auto& entry : fs::recursive_directory_iterator(versions))
            QVERIFY2(entry.path().filename() != "01 Only.flac", entry.path().c_str());
        QCOMPARE(model.keptVersionsNote(SummaryWording::completed), std::optional<std::string>());
    }

    // Two runs in the same second, or at the same local time twice, each keep their own folder;
    // a run made while the clock was set back is as young as the runs before it, and said so.
    void runFoldersSurviveClocksThatRepeatOrGoBack()
    {
        TemporaryFolder folder;
        KeepAwakeProbe keepAwake;
        const fs::path source = makeLibrary(folder.path() / "Music");
        const fs::path destination = folder.makeFolder("Mirror");
        const fs::path versions = destination / KeptVersions::folderName;
        // Declared before the model, which reads it through the clock's reference for as long as
        // it lives. Assigning to it later sets the time of the next run.
        std::int64_t now = *KeptVersions::runTime("2026-12-16 103000");
        SyncViewModelServices services = servicesIn(folder, keepAwake);
        services.runs.clock = [&now] { return now; };
        SyncViewModel model(std::move(services));
        QVERIFY(readyToCheck(model, source.string(), destination));
        QVERIFY(checkAndSynchronize(model));
        QVERIFY(replaceAndSynchronize(model, source, "second"));
        QVERIFY(replaceAndSynchronize(model, source, "third, in the same second"));
        // The first synchronization kept nothing. The second replaced "liner notes" and took the
        // plain name; the third, in the same second, replaced "second" and got the suffix -2
        // instead of writing into the same folder.
        QCOMPARE(readFile(versions / "2026-12-16 103000/Artist/notes.txt"), "liner notes");
        QCOMPARE(readFile(versions / "2026-12-16 103000-2/Artist/notes.txt"), "second");
        const auto record = KeptVersions::recordFrom(readFile(versions / "2026-12-16 103000-2/.vellora-run.json"));
        // Both runs carry the same time, so the sequence is what tells their order: 2 for the
        // second run that kept something.
        QCOMPARE(record, std::optional(KeptVersions::Record{2, now}));

        // By its name this run becomes the oldest, although it was made after the two of 2026.
        now = *KeptVersions::runTime("2000-01-01 000000");
        QVERIFY(replaceAndSynchronize(model, source, "fourth, by a clock set back"));
        now = *KeptVersions::runTime("2026-12-18 090000");
        // Five more runs bring the total to eight, beyond what is spared for being recent. Judged
        // by its date, the run of 2000 would now be the first to be removed.
        for (int run = 0; run < 5; ++run) {
            // A minute apart, so that each run has a folder name of its own without a suffix.
            now += 60;
            QVERIFY(replaceAndSynchronize(model, source, "later, " + std::to_string(run)));
        }
        QCOMPARE(readFile(versions / "2000-01-01 000000/Artist/notes.txt"), "third, in the same second");
        QVERIFY2(logOf(model).contains("Kept the files of the synchronization of 2000-01-01 000000: its date lies "
                                       "before that of an earlier synchronization"),
            logOf(model));
        QVERIFY2(!logOf(model).contains("Removed the files kept"), logOf(model));
    }

    // A versions folder that links elsewhere: nothing is pruned, kept or changed, there or at the
    // destination, and the synchronization says why.
    void aVersionsFolderThatIsALinkIsRefused()
    {
        // The first synchronization keeps nothing and so creates no versions folder, which leaves
        // its name free for the link made below.
        LibraryAndMirror library;
        QVERIFY(library.isReady);
        QVERIFY(checkAndSynchronize(library.model));
        const fs::path elsewhere = library.folder.path() / "Elsewhere";
        // The same six dates that lose their oldest runs in the retention case, now behind the
        // link: if it were followed, January would be removed.
        for (const char* run : {"2020-01-01 080000", "2020-02-01 080000", "2020-03-01 080000", "2020-04-01 080000",
                 "2020-05-01 080000", "2020-06-01 080000"})
            keepRun(elsewhere, run, std::nullopt);
        fs::create_directory_symlink(
            elsewhere / KeptVersions::folderName, library.destination / KeptVersions::folderName);
        // Gives the synchronization a file to replace, so that unchanged notes at the destination
        // prove that it stopped before the mirror.
        writeFile(library.source / "Artist/notes.txt", "changed");
        library.model.startCheck();
        QVERIFY(waitUntilIdle(library.model));
        library.model.startSynchronization();
        QVERIFY(waitUntilIdle(library.model));
        QCOMPARE(library.model.syncPhase(), SyncOperationPhase::synchronizationFailed);
        QCOMPARE(library.model.errorMessage(),
            std::optional(SyncEngineError(SyncEngineError::KeptVersionsElsewhere{}).message()));
        QVERIFY(fs::exists(elsewhere / KeptVersions::folderName / "2020-01-01 080000/Artist/old.flac"));
        QCOMPARE(readFile(library.destination / "Artist/notes.txt"), "liner notes");
        // The index of the first synchronization stays as well: the refusal comes before the old
        // one is taken away.
        QVERIFY(fs::exists(library.destination / "library.json"));
    }

    // A restore takes only what the run's own folder holds: never through a link in it, never
    // into the destination, and never by a names list the program could not have written.
    void restoresStayWithinTheRunAndTheChosenFolder()
    {
        LibraryAndMirror library;
        QVERIFY(library.isReady);
        QVERIFY(checkAndSynchronize(library.model));
        const std::string run = "2026-12-16 103000";
        const fs::path kept = library.destination / KeptVersions::folderName / run;
        keepRun(library.destination, run, 1);
        const fs::path outside = library.folder.makeFolder("Outside");
        writeFile(outside / "secret.txt", "not the destination's");
        // A link within the run that leads to a real file outside it. Following it would list or
        // restore something the destination never kept.
        fs::create_directory_symlink(outside, kept / "Linked");
        // U+FF1A is the full-width colon, which stands in the stored name for a plain one. The run
        // therefore lists and restores this folder as AC:DC.
        fs::create_directories(kept / "AC\uFF1ADC");
        writeFile(kept / "AC\uFF1ADC/01.flac", "kept under a look-alike");
        writeFile(kept / ".vellora-sync-names.json",
            R"({"version": 1, "names": [{"source": "../Escaped", "stored": "AC\uFF1ADC"}]})");
        const fs::path restored = library.folder.makeFolder("Restored");
        SyncEngine engine(library.model.configuration());

        const std::vector<KeptVersions::Run> runs = engine.keptVersions();
        QCOMPARE(runs.size(), std::size_t{1});
        // The bad list is set aside and the run stays usable: the look-alike is turned back
        // without it, as the file list shows. Neither the link, the run's record nor the names
        // list appears there.
        QVERIFY(runs[0].storedNamesIgnored);
        QCOMPARE(runs[0].files, (std::vector<std::string>{"AC:DC/01.flac", "Artist/old.flac"}));
        // A file behind the link, the link itself and a name that does not exist all get the same
        // answer, so the refusal does not tell what lies outside.
        for (const std::string path : {"Linked/secret.txt", "Linked", "Elsewhere"})
            QVERIFY2(refusal([&] {
                engine.restoreKeptVersions(run, {path}, restored.string(), false, false);
            }).starts_with("The synchronization of " + run + " kept nothing at " + path),
                path.c_str());
        // The destination itself, its versions folder and a folder of the library are each
        // refused, since restored files there would be taken for part of the mirror.
        for (const fs::path& inside :
            {library.destination, library.destination / KeptVersions::folderName, library.destination / "Artist"})
            QVERIFY(refusal([&] {
                engine.restoreKeptVersions(run, {}, inside.string(), true, false);
            }).starts_with("Choose a folder to restore into outside the destination"));

        // An empty list of paths stands for the whole run. The result names what was restored and
        // matches the listing above, without the link.
        QCOMPARE(engine.restoreKeptVersions(run, {}, restored.string(), false, false),
            (std::vector<std::string>{"AC:DC/01.flac", "Artist/old.flac"}));
        QCOMPARE(readFile(restored / "AC:DC/01.flac"), "kept under a look-alike");
        QVERIFY(!fs::exists(restored / "Linked"));
        QVERIFY(!fs::exists(library.folder.path() / "Escaped"));
        // Neither the refused restores nor the one that worked changed the mirrored files.
        QCOMPARE(readFile(library.destination / "Artist/notes.txt"), "liner notes");
    }
};

} // namespace vellora

QTEST_GUILESS_MAIN(vellora::KeptVersionsFlowTest)
#include "KeptVersionsFlowTest.moc"
