#include "SharedSshConnection.h"

#include "RsyncInvocation.h"
#include "config/SSHInvocation.h"
#include "platform/desktop/UserDirectories.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vellora {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ssh's own connection timeout is 5 seconds; authentication and the server's start come on top.
constexpr auto kReadyWithin = 20s;
constexpr auto kPollInterval = 10ms;
// A socket's path is limited to 107 bytes.
constexpr std::size_t kLongestSocketPath = 100;
constexpr const char* kFolderPrefix = "vellora-ssh-";
// Well past the time a master takes to connect.
constexpr auto kAbandonedAfter = 2min;

bool hasExited(pid_t process)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

bool isSocket(const std::string& path)
{
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

/// Whether a master listens at the socket `path`.
bool isListening(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return true; // cannot tell: the folder stays
    const bool listening = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        || (errno != ECONNREFUSED && errno != ENOENT);
    ::close(descriptor);
    return listening;
}

} // namespace

std::unique_ptr<SharedSshConnection> SharedSshConnection::start(const SyncConfiguration& configuration)
{
    removeAbandonedFolders();
    auto folder = PrivateFolder::make();
    if (!folder)
        return nullptr;
    const std::string controlPath = (folder->path() / "master").string();
    if (controlPath.size() > kLongestSocketPath
        || std::ranges::any_of(controlPath, [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return nullptr;

    try {
        return std::unique_ptr<SharedSshConnection>(new SharedSshConnection(std::move(*folder), controlPath,
            ChildProcess::start(SSHInvocation::executablePath,
                RsyncInvocation::sharedConnectionMasterArguments(configuration, controlPath))));
    } catch (const std::system_error&) {
        return nullptr; // no master: every run connects on its own
    }
}

bool SharedSshConnection::awaitReady(const std::function<bool()>& stopped)
{
    // The socket is there before the master goes to the background, when its first process
    // exits; that process exiting without it is a failure.
    for (const auto giveUp = std::chrono::steady_clock::now() + kReadyWithin; !isSocket(m_controlPath)
         && !hasExited(m_master.pid()) && !stopped() && std::chrono::steady_clock::now() < giveUp;)
        std::this_thread::sleep_for(kPollInterval);
    return isSocket(m_controlPath);
}

bool SharedSshConnection::hasExpired() const
{
    return hasExited(m_master.pid()) && !isListening(m_controlPath);
}

SharedSshConnection::~SharedSshConnection()
{
    if (!isSocket(m_controlPath))
        return;
    try {
        // Through the socket alone: no login, no network.
        ChildProcess exit = ChildProcess::start(
            SSHInvocation::executablePath, {"-o", "ControlPath=" + m_controlPath, "-O", "exit", "master"});
        exit.readOutputToEnd();
        exit.reap();
    } catch (const std::system_error&) {
        // It ends on its own after its idle time.
    }
}

void SharedSshConnection::removeAbandonedFolders()
{
    fs::path temporary;
    try {
        temporary = temporaryDirectory();
    } catch (const std::runtime_error&) {
        return;
    }
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator entry(temporary, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        struct stat status { };
        if (!name.starts_with(kFolderPrefix) || ::lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode)
            || status.st_uid != ::getuid())
            continue;
        // A folder of a master still connecting is young; one whose master listens is in use.
        std::error_code ignored;
        const auto modified = fs::last_write_time(entry->path(), ignored);
        if (ignored || now - modified < kAbandonedAfter || isListening((entry->path() / "master").string()))
            continue;
        fs::remove_all(entry->path(), ignored);
    }
}

SharedSshConnection::SharedSshConnection(PrivateFolder folder, std::string controlPath, ChildProcess master)
    : m_folder(std::move(folder))
    , m_controlPath(std::move(controlPath))
    , m_master(std::move(master))
{
}

std::optional<SharedSshConnection::PrivateFolder> SharedSshConnection::PrivateFolder::make()
{
    std::string pattern;
    try {
        pattern = (temporaryDirectory() / (std::string(kFolderPrefix) + "XXXXXX")).string();
    } catch (const std::runtime_error&) {
        return std::nullopt; // no sharing: the runs that need the folder say why themselves
    }
    if (::mkdtemp(pattern.data()) == nullptr) // mkdtemp makes it 0700
        return std::nullopt;
    return PrivateFolder(pattern);
}

SharedSshConnection::PrivateFolder::PrivateFolder(fs::path path)
    : m_path(std::move(path))
{
}

SharedSshConnection::PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, {}))
{
}

SharedSshConnection::PrivateFolder::~PrivateFolder()
{
    if (m_path.empty())
        return;
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

} // namespace vellora
