#pragma once

#include "ProcessState.h"
#include "SmallLibrary.h"
#include "TemporaryFolder.h"
#include "engine/BundledRsync.h"
#include "model/SyncViewModel.h"

#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vellora::testing {

/// Stands in for the session's sleep inhibitor, which needs a system bus the tests lack; it
/// counts what the model holds.
struct KeepAwakeProbe {
    std::shared_ptr<int> held = std::make_shared<int>(0);
    std::shared_ptr<std::vector<std::string>> reasons = std::make_shared<std::vector<std::string>>();

    std::function<KeepAwakeToken(const std::string&)> factory() const
    {
        return [held = held, reasons = reasons](const std::string& reason) {
            reasons->push_back(reason);
            ++*held;
            return KeepAwakeToken(new int(0), [held](void* token) {
                delete static_cast<int*>(token);
                --*held;
            });
        };
    }
};

/// Settings in a temporary folder, the build's packaged rsync (or `rsync`), no mount watching.
inline SyncViewModelServices servicesIn(const TemporaryFolder& folder, const KeepAwakeProbe& keepAwake,
    std::optional<std::filesystem::path> rsync = BundledRsync::executablePath())
{
    SyncViewModelServices services = SyncViewModelServices::inFolder(folder.path() / "settings", std::move(rsync));
    services.beginKeepAwake = keepAwake.factory();
    services.watchesVolumes = false;
    return services;
}

/// Lets the event loop run until the model is idle again.
inline bool waitUntilIdle(const SyncViewModel& model, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    return QTest::qWaitFor([&] { return !model.isBusy(); }, static_cast<int>(limit.count()));
}

/// The progress sheet's lines, one a line, to show what a flow did when a test fails.
inline QByteArray logOf(const SyncViewModel& model)
{
    std::string log;
    for (const std::string& line : model.progressLines())
        log += line + "\n";
    return QByteArray::fromStdString(log);
}

/// Reads the packaged rsync's version as the window does when it appears.
inline bool readLocalRsync(SyncViewModel& model)
{
    model.refreshLocalRsyncStatus();
    return QTest::qWaitFor([&] { return model.localRsyncStatus().status != LocalRsyncStatus::Case::checking; }, 30000);
}

/// Walks a log (the model's lines, or a command's output) forward: each next() finds the first
/// later line that matches.
template <typename Lines> class LineReader {
public:
    explicit LineReader(const Lines& lines)
        : m_lines(lines)
    {
    }

    bool next(const std::function<bool(const std::string&)>& matches)
    {
        for (std::size_t index = m_position; index < m_lines.size(); ++index)
            if (matches(m_lines[index])) {
                m_position = index + 1;
                return true;
            }
        return false;
    }

private:
    const Lines& m_lines;
    std::size_t m_position = 0;
};

inline auto equalTo(std::string text)
{
    return [text = std::move(text)](const std::string& line) { return line == text; };
}
inline auto startingWith(std::string text)
{
    return [text = std::move(text)](const std::string& line) { return line.starts_with(text); };
}
inline auto endingWith(std::string text)
{
    return [text = std::move(text)](const std::string& line) { return line.ends_with(text); };
}
inline auto containing(std::string text)
{
    return [text = std::move(text)](const std::string& line) { return line.find(text) != std::string::npos; };
}

/// A stand-in rsync named `name` in `folder`: runs the shell `before` (where `$*` holds the
/// arguments, so `case " $* " in *' --dry-run '*)` picks a kind of run), then the real rsync.
/// `before` may end the run itself, to fail it or to report what the real one would not.
inline std::filesystem::path makeStandInRsync(
    const std::filesystem::path& folder, const std::string& before, const std::string& name = "stand-in-rsync")
{
    const auto script = folder / name;
    const std::string real = BundledRsync::executablePath().value_or("/usr/bin/rsync").string();
    writeFile(script, "#!/bin/sh\n" + before + "\nexec '" + real + "' \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

/// A stand-in rsync that fails every run of one kind (`pattern` matched against the blank-joined
/// arguments) with `status`, as a real one does, and runs the rest with the real one.
inline std::filesystem::path makeFailingRsync(
    const std::filesystem::path& folder, const std::string& pattern, int status = 23)
{
    return makeStandInRsync(folder,
        "case \" $* \" in *'" + pattern
            + "'*) echo 'rsync: [sender] link_stat \"/gone\" failed: No such file or directory (2)' >&2; exit "
            + std::to_string(status) + " ;; esac",
        "failing-rsync");
}

/// A stand-in rsync that runs the real one, but first waits on the `occurrence`-th run of one
/// kind ("version", "dry-run", "invalidation", "mirror", "record" of a run's kept versions,
/// "publication"), writing its process id to "slow.pid" in `folder` once it waits. A stop ends
/// the wait at once; letSlowRunGoOn() ends it too.
inline std::filesystem::path makeSlowRsync(
    const std::filesystem::path& folder, const std::string& kind, int occurrence = 1)
{
    const std::string runs = (folder / "runs").string();
    return makeStandInRsync(folder,
        "case \" $* \" in\n"
        "  *' --version '*) kind=version ;;\n"
        "  *' --dry-run '*) kind=dry-run ;;\n"
        "  *'--include=/library.json'*) kind=invalidation ;;\n"
        "  *' --no-inc-recursive '*) kind=mirror ;;\n"
        "  *'.vellora-run.json'*) kind=record ;;\n"
        "  *) kind=publication ;;\n"
        "esac\n"
        "if [ \"$kind\" = '"
            + kind + "' ]; then\n  count=$(( $(cat '" + runs + "' 2>/dev/null || echo 0) + 1 ))\n  echo $count > '"
            + runs + "'\n  if [ $count -eq " + std::to_string(occurrence) + " ]; then\n    (while [ ! -e '"
            + (folder / "go-on").string()
            + "' ]; do sleep 0.05; done) </dev/null >/dev/null 2>&1 &\n"
              "    sleeper=$!\n"
              "    trap 'kill $sleeper; exit 143' TERM\n"
              "    echo $$ > '"
            + (folder / "slow.pid").string()
            + "'\n"
              "    wait $sleeper\n"
              "  fi\n"
              "fi",
        "slow-rsync");
}

/// Lets the waiting run of makeSlowRsync's stand-in in `folder` go on.
inline void letSlowRunGoOn(const std::filesystem::path& folder)
{
    writeFile(folder / "go-on", "");
}

/// Lets the event loop run until a command's coroutine ends; its exit status, or -1 when it did
/// not end within `limit`.
inline int runToEnd(
    QCoro::Task<int> command, QObject* context, std::chrono::milliseconds limit = std::chrono::seconds(120))
{
    std::optional<int> status;
    QCoro::connect(std::move(command), context, [&](int code) { status = code; });
    return QTest::qWaitFor([&] { return status.has_value(); }, static_cast<int>(limit.count())) ? *status : -1;
}

/// Reads the packaged rsync's version and chooses the folders, as a user does before a check.
inline bool readyToCheck(SyncViewModel& model, const std::string& source, const std::filesystem::path& destination)
{
    model.chooseSource(source);
    model.chooseLocalDestination(destination.string());
    return readLocalRsync(model);
}

/// Checks, then synchronizes what the check found; whether that completed and verified.
inline bool checkAndSynchronize(SyncViewModel& model)
{
    model.startCheck();
    if (!waitUntilIdle(model) || !model.hasChecked())
        return false;
    model.startSynchronization();
    return waitUntilIdle(model) && model.syncPhase() == SyncOperationPhase::completed;
}

/// A small real library whose destination is a local folder, ready to check.
struct LibraryAndMirror {
    TemporaryFolder folder;
    KeepAwakeProbe keepAwake;
    std::filesystem::path source = makeLibrary(folder.path() / "Music");
    std::filesystem::path destination = folder.makeFolder("Mirror");
    SyncViewModel model{servicesIn(folder, keepAwake)};
    bool isReady = readyToCheck(model, source.string(), destination);
};

/// Whether the process in `pidFile` still exists (a zombie counts as gone).
inline bool processIsAlive(const std::filesystem::path& pidFile)
{
    const std::string text = readFile(pidFile);
    if (text.empty())
        return false;
    return processIsRunning(std::stoi(text));
}

} // namespace vellora::testing
