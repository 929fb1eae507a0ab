// Run by tests/remote/with-ssh-server: pairs with its SSH server on loopback, mirrors a library of
// N small files there once, then times unchanged synchronizations through the view model (check,
// index, mirror, publication, verification; phase by phase) beside one plain
// `rsync -a --delete -n` over ssh of the same trees, and a bare ssh connection running `true`;
// then the same synchronizations without the scrub's slice.
#include "ModelBenchmark.h"
#include "TestServer.h"
#include "config/SSHInvocation.h"
#include "engine/BundledRsync.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vellora;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Turns the asynchronous pairing into a blocking call: starts a coroutine, then runs the event
// loop until it has ended or 60 seconds have passed. Either a timeout or a reported error ends in
// an exception.
void pair(SyncViewModel& model, const DestinationProfile& profile, const std::string& password)
{
    bool finished = false;
    std::string failure;
    // The closure has a name because a coroutine lambda reaches its captures through the closure
    // object. A temporary one would be gone by the time the coroutine resumes.
    auto pairing = [&]() -> QCoro::Task<> {
        try {
            co_await model.connectRemoteLocation(profile, password);
        } catch (const std::exception& error) {
            // The task is not awaited, so the error is carried out as text for the caller to
            // throw.
            failure = error.what();
        }
        // Set on success and on failure alike, so a refused pairing ends the wait at once instead
        // of using up the timeout.
        finished = true;
    };
    pairing();
    if (!QTest::qWaitFor([&] { return finished; }, 60000) || !failure.empty())
        throw std::runtime_error("pairing failed: " + failure);
}

/// Seconds spent in each phase of one synchronization.
std::map<std::string, double> synchronize(SyncViewModel& model)
{
    std::map<std::string, double> phases;
    std::string current;
    auto since = Clock::now();
    const auto watch = QObject::connect(&model, &SyncViewModel::fieldChanged, [&](SyncViewModel::Field field) {
        if (field != SyncViewModel::Field::syncPhase)
            return;
        // A phase is booked when the next one begins: entered at 0.0 s and followed by another at
        // 1.2 s, it gets 1.2 s. The time before the first change is dropped, and the phase still
        // current at the end is not booked. Adding up covers a phase that is entered more than
        // once.
        if (!current.empty())
            phases[current] += bench::secondsSince(since);
        // The label falls back to "idle" for a phase without a title.
        current = titleOf(model.syncPhase()).value_or("idle");
        since = Clock::now();
    });
    model.startSynchronization();
    bench::waitUntilIdle(model);
    // The handler refers to locals of this function while the model lives on, so it must be
    // disconnected before returning, and before the throw below.
    QObject::disconnect(watch);
    if (model.syncPhase() != SyncOperationPhase::completed)
        throw std::runtime_error("synchronization did not complete: " + model.progressTitle());
    return phases;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? std::stoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
    const testing::TestServer server = testing::TestServer::fromEnvironment();
    // Without a server, this returns before the temporary folder is touched or a model is built.
    if (server.port == 0) {
        std::fprintf(stderr, "Run through tests/remote/with-ssh-server.\n");
        return 77;
    }
    const fs::path root = fs::temp_directory_path() / "vellora-remote-benchmark";
    // A run that ended in an exception leaves its folder behind, and old settings or files would
    // change what is measured.
    fs::remove_all(root);
    bench::makeSmallFileLibrary(root / "Music", files);

    SyncViewModel model(bench::servicesIn(root));
    bench::awaitPackagedRsync(model);
    model.chooseSource((root / "Music").string());
    const std::string mirror = (server.home / "Mirror").string() + "/";
    pair(model,
        DestinationProfile{.id = Uuid::generate(),
            .name = "Loopback",
            .kind = DestinationKind::remote,
            .user = server.user,
            .host = "127.0.0.1",
            .port = server.port,
            .path = mirror},
        server.password);
    // This first check and synchronization copy the whole library and are not timed, so that the
    // rounds below find nothing to transfer.
    bench::check(model);
    synchronize(model);

    const std::string rsync = BundledRsync::executablePath().value().string();
    const std::string keyPath = model.configuration().sshKeyPath;
    // The plain rsync connects with the key the model ended up with after pairing, and to the same
    // port.
    const std::string shell = SSHInvocation::rsyncShellCommand(keyPath, server.port);
    std::vector<std::string> ssh{"-i", keyPath, "-p", std::to_string(server.port)};
    for (const char* option : SSHInvocation::commonOptions)
        ssh.emplace_back(option);
    // ssh takes what follows the destination as the remote command, so the options have to be in
    // the list already.
    ssh.insert(ssh.end(), {server.user + "@127.0.0.1", "true"});

    std::vector<double> checks, synchronizations, plains, connections;
    std::map<std::string, std::vector<double>> phases;
    for (int round = 0; round < rounds; ++round) {
        // A dry run leaves the mirror as it is for the timings that follow. The slash after Music
        // compares the folder's contents, not a folder named Music inside the mirror.
        plains.push_back(bench::timedRun(rsync,
            {"-a", "--delete", "-n", "-e", shell, (root / "Music").string() + "/",
                server.user + "@127.0.0.1:" + mirror}));
        connections.push_back(bench::timedRun(SSHInvocation::executablePath, ssh));
        auto start = Clock::now();
        bench::check(model);
        checks.push_back(bench::secondsSince(start));
        // A difference would mean that the synchronization below has files to copy, and its time
        // would no longer be that of an unchanged run.
        if (model.preview().hasChanges())
            throw std::runtime_error("the library changed");
        start = Clock::now();
        // The call is evaluated once, before the loop. Each phase gathers its own list over the
        // rounds, so its median covers just the rounds in which it was booked.
        for (const auto& [phase, seconds] : synchronize(model))
            phases[phase].push_back(seconds);
        synchronizations.push_back(bench::secondsSince(start));
    }
    // The same synchronizations without their slice of the rolling verification.
    std::vector<double> withoutScrub;
    // Comes after the full rounds because the setting stays on the model. The check in each round
    // below is needed again but stays outside the timer.
    model.setScrubRuns(0);
    for (int round = 0; round < rounds; ++round) {
        bench::check(model);
        const auto start = Clock::now();
        synchronize(model);
        withoutScrub.push_back(bench::secondsSince(start));
    }
    std::printf("%d files, %d rounds, medians:\n", files, rounds);
    std::printf("plain rsync -a --delete -n over ssh: %.3f s\n", bench::median(plains));
    std::printf("one ssh connection running true: %.3f s\n", bench::median(connections));
    // The factor divides one median by the other, rather than taking a median of per-round
    // factors: 2.0 s beside 0.5 s prints 4.0 x.
    std::printf("check: %.3f s (%.1f x plain)\n", bench::median(checks), bench::median(checks) / bench::median(plains));
    std::printf("synchronization: %.3f s (%.1f x plain)\n", bench::median(synchronizations),
        bench::median(synchronizations) / bench::median(plains));
    for (const auto& [phase, seconds] : phases)
        std::printf("  %s %.3f s\n", phase.c_str(), bench::median(seconds));
    // The slice is a difference between medians of separate rounds, so noise can make a small one
    // come out negative.
    std::printf("synchronization with the scrub off: %.3f s (the scrub's slice: %.3f s)\n", bench::median(withoutScrub),
        bench::median(synchronizations) - bench::median(withoutScrub));
    std::printf("check and synchronization: %.3f s (%.1f x plain)\n",
        bench::median(checks) + bench::median(synchronizations),
        (bench::median(checks) + bench::median(synchronizations)) / bench::median(plains));
    fs::remove_all(root);
    return 0;
}
