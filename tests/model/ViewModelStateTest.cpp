/*
 * Tests the texts derived from progress and summaries, and how SyncViewModel loads, changes and
 * saves its settings and reacts to volumes. init gives every test and data row a new temporary
 * folder, and the two store helpers open the same settings folder inside it that the model uses. A
 * test can therefore save settings before it builds a model, whose construction reads them, and
 * can load them again afterwards to see what reached the disk. Tests of pure texts and of
 * CheckResult call the functions directly, with no model. The mount tests need root and skip
 * themselves without it.
 */
#include "ModelFixture.h"
#include "Profiles.h"
#include "engine/KeptVersions.h"
#include "engine/RsyncPreviewParser.h"
#include "model/PreviewFolders.h"
#include "model/SyncViewModelTexts.h"

#include <QSignalSpy>
#include <QTest>
#include <sys/mount.h>
#include <sys/stat.h>

// Declared before the first use: a declaration after it fails to compile in an optimised build.
Q_DECLARE_METATYPE(vellora::LocalRsyncStatus)
Q_DECLARE_METATYPE(vellora::SyncOperationPhase)

namespace vellora {

using namespace testing;
namespace fs = std::filesystem;
namespace texts = SyncViewModelTexts;

/// The texts and rules the window reads, and the destination operations with what they save.
class ViewModelStateTest : public QObject {
    Q_OBJECT

    TemporaryFolder* m_folder = nullptr;
    // Lives as long as the test object, unlike the folder. The tests here only pass it on to build
    // the services and do not read it.
    KeepAwakeProbe m_keepAwake;

    // Opens a new store at each call, so a load reads what was saved and not something an earlier
    // object held. It needs the folder from init, so it can be used only inside a test.
    SyncConfigurationStore configurationStore() const
    {
        return SyncConfigurationStore(SettingsStore(m_folder->path() / "settings"));
    }
    RemoteDestinationStore remoteStore() const
    {
        return RemoteDestinationStore(SettingsStore(m_folder->path() / "settings"));
    }

private slots:
    // A check's sheet was a wall of rsync lines; the preview lists an album's changes together.
    void thePreviewIsListedFolderByFolder()
    {
        // Lines in rsync's itemized form: a row of plus signs marks something new, a t among the
        // dots a changed time, and "cd" a folder to be created. The first line is rsync's heading
        // and yields no entry.
        const SyncPreview preview = RsyncPreviewParser::parse("sending incremental file list\n"
                                                              ">f+++++++++|Artist/Album/01 New.flac\n"
                                                              ">f..t......|Artist/Album/02 Changed.flac\n"
                                                              "cd+++++++++|Artist/New Album/\n"
                                                              ">f+++++++++|Artist/New Album/01.flac\n"
                                                              "*deleting  |Old Artist/\n"
                                                              "*deleting  |Artist/Album/03 Gone.flac\n"
                                                              "*deleting  |Artist/Album/._03 Gone.flac\n"
                                                              "*deleting  |.DS_Store\n"
                                                              ">f+++++++++|cover.jpg\n");
        using Change = PreviewFolder::Change;
        const std::vector<PreviewFolder> folders = previewFolders(preview);
        // The changes fall into three groups by parent folder. The top folder has the empty name
        // and comes first.
        QCOMPARE(folders.size(), std::size_t{3});
        QCOMPARE(folders[0].folder, std::string());
        // Items are ordered by kind and not by input: cover.jpg comes last in the list above but
        // first here, because additions precede deletions. A deleted folder belongs to its parent,
        // so "Old Artist/" appears at the top level. .DS_Store counts as clean-up and not as a
        // deletion.
        QVERIFY((folders[0].items
            == std::vector<PreviewFolder::Item>{
                {"cover.jpg", Change::added}, {"Old Artist/", Change::deleted}, {".DS_Store", Change::cleanup}}));
        QCOMPARE(folders[0].countsText(), std::string("1 new \u00B7 1 deleted \u00B7 1 clean-up"));
        QCOMPARE(folders[1].folder, std::string("Artist/Album"));
        // One change of each kind: 01 is new, 02 has changed, 03 is deleted, and the "._"
        // companion of 03 is clean-up, so it does not raise the number of deletions to two.
        QCOMPARE(folders[1].countsText(), std::string("1 new \u00B7 1 changed \u00B7 1 deleted \u00B7 1 clean-up"));
        QCOMPARE(folders[2].folder, std::string("Artist/New Album"));
        // The line that creates the folder adds no item of its own, because the group already
        // carries the folder's name.
        QVERIFY((folders[2].items == std::vector<PreviewFolder::Item>{{"01.flac", Change::added}}));
        QVERIFY(previewFolders(SyncPreview{}).empty());
    }

    // QtTest calls this before each test function and each data row, so no settings carry over
    // from one to the next.
    void init() { m_folder = new TemporaryFolder; }
    // Runs after failed tests too. The models are locals of the test functions, so they are gone
    // before the folder they watch is deleted.
    void cleanup() { delete m_folder; }

    void progressText_data()
    {
        QTest::addColumn<SyncOperationPhase>("phase");
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("completedBytes");
        QTest::addColumn<qint64>("totalBytes");
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<QString>("text");
        // The column holds a plain number, so -1 stands for a missing estimate and is turned into
        // an empty optional in the test.
        const qint64 unknown = -1;
        // A byte total of zero means that no size is known, so the text gives the file count
        // alone.
        QTest::newRow("mirroring") << SyncOperationPhase::synchronizing << qint64{3} << qint64{10} << qint64{0}
                                   << qint64{0} << unknown << "3 / 10 files";
        QTest::newRow("no grouping") << SyncOperationPhase::preparing << qint64{0} << qint64{12345} << qint64{0}
                                     << qint64{0} << unknown << "0 / 12345 files";
        // Sizes are decimal, so 3,200,000,000 bytes read as 3.2 GB. The time is 12 * 60 + 10 = 730
        // seconds, given as whole minutes: about 12.
        QTest::newRow("with bytes and time left")
            << SyncOperationPhase::synchronizing << qint64{120} << qint64{4031} << qint64{3'200'000'000}
            << qint64{58'000'000'000} << qint64{12 * 60 + 10}
            << "120 / 4031 files \u00B7 3.2 GB / 58.0 GB \u00B7 about 12 min left";
        // An estimate is supplied here, yet the text leaves it out because the phase is no longer
        // the copying one. The 5000 bytes read as 5.0 KB.
        QTest::newRow("time left only while copying")
            << SyncOperationPhase::publishingIndex << qint64{10} << qint64{10} << qint64{5000} << qint64{5000}
            << qint64{0} << "10 / 10 files \u00B7 5.0 KB / 5.0 KB";
        // From the verification on, the copying is over, so the text changes to the completed form
        // and drops the bytes even though they are known.
        QTest::newRow("verifying") << SyncOperationPhase::verifying << qint64{10} << qint64{10} << qint64{5000}
                                   << qint64{5000} << unknown << "10 files completed";
        QTest::newRow("completed") << SyncOperationPhase::completed << qint64{10} << qint64{10} << qint64{0}
                                   << qint64{0} << unknown << "10 files completed";
        QTest::newRow("one completed") << SyncOperationPhase::completed << qint64{1} << qint64{1} << qint64{0}
                                       << qint64{0} << unknown << "1 file completed";
        // A null QString means that no text at all is expected, which differs from an expected
        // empty text.
        QTest::newRow("nothing announced") << SyncOperationPhase::synchronizing << qint64{0} << qint64{0} << qint64{0}
                                           << qint64{0} << unknown << QString();
        // The counts are set, but the idle phase alone is enough to suppress the text.
        QTest::newRow("idle") << SyncOperationPhase::idle << qint64{3} << qint64{10} << qint64{0} << qint64{0}
                              << unknown << QString();
    }

    void progressText()
    {
        QFETCH(SyncOperationPhase, phase);
        QFETCH(qint64, completed);
        QFETCH(qint64, total);
        QFETCH(qint64, completedBytes);
        QFETCH(qint64, totalBytes);
        QFETCH(qint64, secondsLeft);
        QFETCH(QString, text);
        // The estimate is the only optional value. Any negative number in the column becomes
        // "unknown" here.
        const auto derived = texts::syncProgressText(phase,
            MirrorProgress{.completedFileCount = completed,
                .totalFileCount = total,
                .completedBytes = completedBytes,
                .totalBytes = totalBytes,
                .secondsLeft = secondsLeft < 0 ? std::nullopt : std::optional<std::int64_t>(secondsLeft)});
        // Compares presence first, so a row that expects no text fails if one is returned, and the
        // optional is dereferenced only when it holds a value.
        QCOMPARE(derived.has_value(), !text.isNull());
        if (derived)
            QCOMPARE(QString::fromStdString(*derived), text);
    }

    void indexStatusTexts()
    {
        // The first three values are the releases, the tracks and the skipped folders. With none
        // skipped, the text leaves that part out altogether.
        const LocalLibraryManifestGenerationSummary summary{12, 340, 0, true};
        QCOMPARE(texts::sourceIndexStatusText(false, "", summary), std::string("12 releases \u00B7 340 tracks"));
        QCOMPARE(texts::sourceIndexStatusText(false, "", LocalLibraryManifestGenerationSummary{12, 340, 3, true}),
            std::string("12 releases \u00B7 340 tracks \u00B7 3 folders skipped"));
        // While an index is being made its progress replaces the summary, even though a summary
        // from before is at hand.
        QCOMPARE(texts::sourceIndexStatusText(true, "Indexing album 2 / 9\u2026", summary),
            std::string("Indexing album 2 / 9\u2026"));
    }

    // "Copy 0 new files and delete 5 to Local Folder?" with a button that said only "Sync".
    void theSynchronizationQuestionSaysWhatItDoes_data()
    {
        QTest::addColumn<qint64>("newFiles");
        QTest::addColumn<qint64>("modifiedFiles");
        QTest::addColumn<qint64>("deletedFiles");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("action");
        // Parts with a count of zero are left out of the question, and the button names the
        // deletion because that is the part which takes files away.
        QTest::newRow("deletions only") << qint64{0} << qint64{0} << qint64{5} << qint64{0}
                                        << "Delete 5 files on Mirror?"
                                        << "Delete 5 Files and Synchronize";
        // The size follows the new files when there are some; in the next row, without new files,
        // it follows the updates. 2048 bytes read as 2.0 KB since the units are decimal. A count
        // of one takes the singular in both texts.
        QTest::newRow("one of each") << qint64{1} << qint64{1} << qint64{1} << qint64{2048}
                                     << "Copy 1 new file (2.0 KB), update 1 file and delete 1 file on Mirror?"
                                     << "Delete 1 File and Synchronize";
        QTest::newRow("updates only") << qint64{0} << qint64{3} << qint64{0} << qint64{2048}
                                      << "Update 3 files (2.0 KB) on Mirror?"
                                      << "Synchronize";
        // With no files to name, the question falls back to the destination alone.
        QTest::newRow("folders only") << qint64{0} << qint64{0} << qint64{0} << qint64{0} << "Synchronize Mirror?"
                                      << "Synchronize";
    }

    void theSynchronizationQuestionSaysWhatItDoes()
    {
        QFETCH(qint64, newFiles);
        QFETCH(qint64, modifiedFiles);
        QFETCH(qint64, deletedFiles);
        QFETCH(qint64, bytes);
        // Every row has two new folders, which neither text mentions. This is what the row with
        // folders only relies on.
        const SyncSummary summary{
            .newFiles = newFiles, .modifiedFiles = modifiedFiles, .newFolders = 2, .deletedFiles = deletedFiles};
        // QTEST compares the result with the column of the given name in the current row, so those
        // two columns need no fetch above.
        QTEST(QString::fromStdString(texts::syncConfirmationQuestion(summary, bytes, "Mirror")), "question");
        QTEST(QString::fromStdString(texts::syncConfirmationAction(summary)), "action");
    }

    void phaseTitles()
    {
        // Idle has no title, as an empty optional and not an empty string, so a reader can tell
        // that there is nothing to show.
        QCOMPARE(titleOf(SyncOperationPhase::idle), std::optional<std::string>());
        QCOMPARE(titleOf(SyncOperationPhase::verifying),
            std::optional<std::string>("Synchronization complete \u2014 verifying"));
        QCOMPARE(titleOf(SyncOperationPhase::verificationFailed),
            std::optional<std::string>("Synchronization completed \u2014 verification failed"));
    }

    void startUpRegistersTheCurrentRemoteDestination()
    {
        // Both stores are filled before the model is built, because it reads them while it is
        // constructed. The current destination is deliberately not in the saved list.
        SyncConfiguration saved = SyncConfiguration::defaultConfiguration();
        saved.destination = remoteProfile();
        configurationStore().save(saved);
        const DestinationProfile other = remoteProfile("bob", "other.local");
        remoteStore().save({other});

        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        // The missing destination is added after the entries already there, and the next line
        // shows that the longer list was also saved.
        QCOMPARE(model.remoteDestinations(), (std::vector<DestinationProfile>{other, saved.destination}));
        QCOMPARE(remoteStore().load(), model.remoteDestinations());
        // No event has been processed since the construction, so both rsync states are still
        // waiting for their answers. The remote one already carries the destination's name.
        QCOMPARE(model.remoteRsyncStatus(), RemoteRsyncStatus::checking("NAS"));
        QCOMPARE(model.localRsyncStatus(), LocalRsyncStatus::checking());
        QCOMPARE(model.localVolumeRevision(), std::int64_t{1});
        QVERIFY(!model.errorMessage());
    }

    // Days kept as a hand-edited setting says, within what a clock can add to today: a number
    // that overflowed when the confirmation said until when counts as the longest setting.
    void handEditedKeptDaysAreBounded()
    {
        // The first value fits into 64 bits but would overflow once turned into seconds, at 86,400
        // to the day. The second lies just past the longest setting, and the third is below zero.
        for (const std::int64_t days :
            {std::int64_t{9'000'000'000'000'000'000}, std::int64_t{36501}, std::int64_t{-5}}) {
            SyncConfiguration saved = SyncConfiguration::defaultConfiguration();
            saved.destination = remoteProfile();
            saved.destination.keptVersionDays = days;
            configurationStore().save(saved);
            SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
            // A saved value out of range is moved to the nearest limit: the two large ones become
            // mostDays and -5 becomes fewestDays.
            QCOMPARE(model.keptVersionDays(), days < 0 ? KeptVersions::fewestDays : KeptVersions::mostDays);
            // Says until when files are kept: under the sanitizer, an overflow there ends the test.
            QVERIFY(!model.syncConfirmationMessage().empty());
            // The setter refuses what loading would clamp, so a number out of range cannot come in
            // through the model.
            QVERIFY(!model.setKeptVersionDays(KeptVersions::mostDays + 1));
        }
    }

    // Start-up once saved its fallback list over a list it could not read.
    void startUpKeepsAnUnreadableRemoteListAside()
    {
        SyncConfiguration saved = SyncConfiguration::defaultConfiguration();
        saved.destination = remoteProfile();
        configurationStore().save(saved);
        const fs::path list = m_folder->path() / "settings/VelloraSync.RemoteDestinations";
        // Well-formed JSON whose id is not a UUID, so the entry fails on its content and not on
        // its syntax.
        const std::string damaged = R"([{"id":"not-a-uuid","name":"Lost","kind":"remote","path":"/m/"}])";
        writeFile(list, damaged);

        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        // The list starts over from the current destination, which is stored in the configuration
        // and so was not lost with it.
        QCOMPARE(model.remoteDestinations(), std::vector<DestinationProfile>{saved.destination});
        // The copy must hold the original text unchanged, so that its entries can still be
        // recovered by hand.
        QCOMPARE(readFile(list.string() + ".damaged"), damaged);
        QCOMPARE(model.errorMessage().value_or(""),
            "Saved settings that could not be read were kept as " + list.string() + ".damaged, and replaced.");
        // A second model on the same settings has nothing to report, because the first one already
        // replaced the list with a readable one.
        QVERIFY(!SyncViewModel(servicesIn(*m_folder, m_keepAwake)).errorMessage());
    }

    // The change once went unsaved while the command printed it and exited 0.
    void aChangeThatCannotBeSavedSaysSo()
    {
        // A regular file in place of the folder makes every save fail, even for root, whom missing
        // permissions would not stop.
        writeFile(m_folder->path() / "settings", "a file where the settings folder belongs");
        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        // The result tells a caller that the change was not saved, though it does take effect.
        QVERIFY(!model.chooseSource(m_folder->makeFolder("Music").string()));
        QCOMPARE(model.errorMessage().value_or(""),
            "The change could not be saved: the settings folder " + (m_folder->path() / "settings").string()
                + " cannot be written. It holds only until Vellora Sync closes.");
        // The new source stays in memory with its trailing slash, which is why the message says
        // that it holds until the program closes.
        QCOMPARE(model.configuration().sourcePath, (m_folder->path() / "Music").string() + "/");
    }

    // Watching the settings folder once made it readable by everyone.
    void theSettingsFolderTheModelWatchesIsPrivate()
    {
        // The model has to be built first, since nothing else in this test creates the settings
        // folder.
        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        struct stat status { };
        QCOMPARE(::stat((m_folder->path() / "settings").c_str(), &status), 0);
        // The mask removes the file type from the mode. What remains must be access for the owner
        // only.
        QCOMPARE(status.st_mode & 0777u, 0700u);
    }

    void firstStartShowsNoError()
    {
        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        // Missing settings are the normal state at a first start and must not be reported like
        // damaged ones.
        QVERIFY(!model.errorMessage());
        QVERIFY(!model.canCheck());
        QCOMPARE(model.remoteRsyncStatus(), RemoteRsyncStatus::notApplicable());
        QVERIFY(model.destinationMenuProfiles().empty());
    }

    void choosingFoldersStoresThemWithATrailingSlash()
    {
        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        // Waits for the local rsync state first, so that the answers of canCheck below depend on
        // the chosen folders alone.
        QVERIFY(readLocalRsync(model));
        const fs::path music = m_folder->makeFolder("Music");
        model.chooseSource(music.string());
        QCOMPARE(model.configuration().sourcePath, music.string() + "/");
        // A path that already ends in a slash must not get a second one. To rsync, a trailing
        // slash on the source means the folder's content and not the folder itself.
        model.chooseSource(music.string() + "/");
        QCOMPARE(model.configuration().sourcePath, music.string() + "/");
        // A source alone is not enough. The same question is answered with yes once a destination
        // is chosen as well.
        QVERIFY(!model.canCheck());

        model.chooseLocalDestination(m_folder->makeFolder("Mirror").string());
        const DestinationProfile first = model.configuration().destination;
        QCOMPARE(first.name, std::string("Local folder"));
        QCOMPARE(first.path, (m_folder->path() / "Mirror").string() + "/");
        QVERIFY(model.canCheck());
        QCOMPARE(configurationStore().load(), model.configuration());
        model.chooseLocalDestination(first.path);
        // Choosing the same folder again makes a destination with a new id, and the menu then
        // lists only this newer one, so the entry does not appear twice.
        QVERIFY(model.configuration().destination.id != first.id);
        QCOMPARE(model.destinationMenuProfiles(), std::vector<DestinationProfile>{model.configuration().destination});

        // The spy is created after the earlier changes, so it counts only what the selection
        // causes. Selecting the destination already in use must emit nothing.
        QSignalSpy changes(&model, &SyncViewModel::fieldChanged);
        model.selectDestination(model.configuration().destination);
        QCOMPARE(changes.count(), 0);
    }

    void savedRemoteListRules()
    {
        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        DestinationProfile nas = remoteProfile();
        model.saveRemoteDestination(nas);
        model.saveRemoteDestination(remoteProfile("bob", "other.local"));
        // The profile keeps its id, so saving it again replaces the entry in its place: the list
        // stays at two and the renamed profile is still first.
        nas.name = "Renamed NAS";
        model.saveRemoteDestination(nas);
        QCOMPARE(model.remoteDestinations().size(), std::size_t{2});
        QCOMPARE(model.remoteDestinations().front().name, std::string("Renamed NAS"));
        // Saving a remote destination also selects it, and its rsync state starts over under the
        // new name.
        QCOMPARE(model.configuration().destination, nas);
        QCOMPARE(model.remoteRsyncStatus(), RemoteRsyncStatus::checking("Renamed NAS"));

        // Carries the same id but the local kind. The list takes remote destinations only, so
        // neither its length nor an entry's kind may change.
        DestinationProfile local = nas;
        local.kind = DestinationKind::local;
        model.saveRemoteDestination(local);
        QCOMPARE(model.remoteDestinations().size(), std::size_t{2});

        // Removes the selected entry from the list and from the disk. The other remote is not
        // selected in its place: the configuration returns to the default destination, for which
        // no remote state applies.
        model.removeCurrentRemoteDestination();
        QCOMPARE(model.remoteDestinations().size(), std::size_t{1});
        QCOMPARE(remoteStore().load(), model.remoteDestinations());
        QCOMPARE(model.configuration().destination, DestinationProfile::defaultDestination());
        QCOMPARE(model.configuration().destination.name, std::string("Choose Destination"));
        QCOMPARE(model.remoteRsyncStatus(), RemoteRsyncStatus::notApplicable());
        QCOMPARE(configurationStore().load().destination, DestinationProfile::defaultDestination());
    }

    // A synchronization carries out a check's preview only for the folders that check looked at.
    void aCheckDescribesOnlyTheFoldersItLookedAt()
    {
        SyncConfiguration checked{.sourcePath = "/music/", .destination = remoteProfile(), .sshKeyPath = "/k/id"};
        // The port is set explicitly, so the row that clears it can show that no port and port 22
        // count as the same.
        checked.destination.port = 22;
        const CheckResult check{.configuration = checked};
        // Each row pairs one change with whether the check still applies after it.
        struct Row {
            const char* change;
            std::function<void(SyncConfiguration&)> apply;
            bool stillDescribed;
        };
        // What decides is where the files are read and written and how the connection is made. The
        // name, the kept days, the volume record and a default port left unsaid alter none of
        // this.
        const std::vector<Row> rows{
            {"nothing", [](SyncConfiguration&) {}, true},
            {"name", [](SyncConfiguration& c) { c.destination.name = "Other"; }, true},
            {"kept days", [](SyncConfiguration& c) { c.destination.keptVersionDays = 60; }, true},
            {"volume record", [](SyncConfiguration& c) { c.sourceVolume = VolumeIdentity{.mountPoint = "/music"}; },
                true},
            {"default port", [](SyncConfiguration& c) { c.destination.port.reset(); }, true},
            {"source", [](SyncConfiguration& c) { c.sourcePath = "/music2/"; }, false},
            {"destination", [](SyncConfiguration& c) { c.destination.id = Uuid::generate(); }, false},
            {"folder", [](SyncConfiguration& c) { c.destination.path = "/srv/other/"; }, false},
            {"host", [](SyncConfiguration& c) { c.destination.host = "backup.local"; }, false},
            {"user", [](SyncConfiguration& c) { c.destination.user = "bob"; }, false},
            {"port", [](SyncConfiguration& c) { c.destination.port = 2222; }, false},
            {"kind", [](SyncConfiguration& c) { c.destination.kind = DestinationKind::local; }, false},
            {"key", [](SyncConfiguration& c) { c.sshKeyPath = "/k/other"; }, false},
        };
        for (const Row& row : rows) {
            // Starts from a fresh copy for every row, so each row differs from the checked
            // configuration in one thing only.
            SyncConfiguration current = checked;
            row.apply(current);
            QVERIFY2(check.describes(current) == row.stillDescribed, row.change);
        }
    }

    void volumeChangesInvalidateALocalCheck()
    {
        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        QVERIFY(readyToCheck(model, m_folder->makeFolder("Music").string(), m_folder->makeFolder("Drive/Mirror")));
        model.startCheck();
        // The change arrives while the check is running. Both folders are still there, so the
        // check goes on and its result counts, although the revision rises from 1 to 2.
        model.localVolumesDidChange();
        QVERIFY(model.isChecking());
        QCOMPARE(model.localVolumeRevision(), std::int64_t{2});
        QVERIFY(waitUntilIdle(model));
        QVERIFY(model.hasChecked());

        // Removes the parent as well, so the whole path is missing, as it would be if the drive
        // were gone.
        fs::remove_all(m_folder->path() / "Drive");
        model.localVolumesDidChange();
        QVERIFY(!model.hasChecked());
        // The message gives the path without the trailing slash under which it is stored.
        QCOMPARE(model.errorMessage(),
            std::optional<std::string>(
                "The local destination folder is not available: " + (m_folder->path() / "Drive/Mirror").string()
                + ". It was moved, renamed or deleted: choose it where it is now, or choose another destination."));
        QVERIFY(model.destinationMenuProfiles().empty());

        // Once the folder is back at the same path, the next notice clears the error and the menu
        // offers the destination again.
        m_folder->makeFolder("Drive/Mirror");
        model.localVolumesDidChange();
        QCOMPARE(model.errorMessage(), std::optional<std::string>());
        QCOMPARE(model.destinationMenuProfiles().size(), std::size_t{1});
    }

    // Unplugging the drive cleared what the last synchronization had done, or why it failed.
    void anUnpluggedDriveLeavesTheLastRunsOutcome()
    {
        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        QVERIFY(readyToCheck(model, makeLibrary(m_folder->path() / "Music"), m_folder->makeFolder("Drive/Mirror")));
        QVERIFY(checkAndSynchronize(model));
        // Renaming the parent makes the destination path vanish as an unplugged drive would, and
        // needs no root.
        fs::rename(m_folder->path() / "Drive", m_folder->path() / "Unplugged");
        model.localVolumesDidChange();
        // Only the check is dropped, because it described a folder that is no longer there. The
        // phase and summary tell of a finished run and stay, next to the new error.
        QVERIFY(!model.hasChecked());
        QCOMPARE(model.syncPhase(), SyncOperationPhase::completed);
        QVERIFY(model.completedSyncSummary().has_value());
        QVERIFY(model.errorMessage().has_value());
    }

    // Any mount anywhere once reset the check, turning "Start Synchronization" off for no reason.
    void onlyAMountOfTheFoldersOwnFileSystemsResetsTheCheck()
    {
        const fs::path unrelated = m_folder->makeFolder("Elsewhere");
        const fs::path drive = m_folder->makeFolder("Drive");
        // A trial mount finds out whether mounting is allowed, before any model exists. It is
        // undone at once, so the check below starts without it.
        if (::mount("vellora-test", unrelated.c_str(), "tmpfs", 0, nullptr) != 0)
            QSKIP("mounting needs root");
        ::umount(unrelated.c_str());
        SyncViewModel model(servicesIn(*m_folder, m_keepAwake));
        QVERIFY(readyToCheck(model, m_folder->makeFolder("Music").string(), drive));
        model.startCheck();
        QVERIFY(waitUntilIdle(model));

        QCOMPARE(::mount("vellora-test", unrelated.c_str(), "tmpfs", 0, nullptr), 0);
        // The notice is given by hand, so the model has reacted before the unmount. The unmount
        // comes before the assertion, because a failing QVERIFY leaves the function and the mount
        // would stay behind.
        model.localVolumesDidChange();
        ::umount(unrelated.c_str());
        QVERIFY(model.hasChecked());

        // Mounted over the destination itself, the new file system hides the folder that was
        // checked. The path is the same, but what lies behind it is not.
        QCOMPARE(::mount("vellora-test", drive.c_str(), "tmpfs", 0, nullptr), 0);
        model.localVolumesDidChange();
        ::umount(drive.c_str());
        QVERIFY(!model.hasChecked());
    }

    void mountingADriveReachesTheModel()
    {
        SyncViewModelServices services = servicesIn(*m_folder, m_keepAwake);
        // Turns on the model's own watching, so the mounts here have to reach it without a call to
        // localVolumesDidChange.
        services.watchesVolumes = true;
        SyncViewModel model(std::move(services));
        const fs::path mountPoint = m_folder->makeFolder("Drive");
        if (::mount("vellora-test", mountPoint.c_str(), "tmpfs", 0, nullptr) != 0)
            QSKIP("mounting needs root");
        // A new model starts at revision 1, so 2 means that the mount was noticed. qWaitFor keeps
        // the event loop running meanwhile, and the result is kept in a variable so that the
        // unmount happens even if the wait failed.
        const bool sawMount = QTest::qWaitFor([&] { return model.localVolumeRevision() >= 2; }, 5000);
        ::umount(mountPoint.c_str());
        QVERIFY(sawMount);
        // The unmount has to be noticed as well, and not only the arrival of a drive.
        QVERIFY(QTest::qWaitFor([&] { return model.localVolumeRevision() >= 3; }, 5000));
    }
};

} // namespace vellora

// No window is opened: these are the texts and states a window would read, so an application
// object without a display is enough.
QTEST_GUILESS_MAIN(vellora::ViewModelStateTest)
#include "ViewModelStateTest.moc"
