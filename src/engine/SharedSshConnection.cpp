#include "SharedSshConnection.h"

#include "RsyncInvocation.h"
#include "config/SSHInvocation.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

} // namespace

std::unique_ptr<SharedSshConnection> SharedSshConnection::start(const SyncConfiguration& configuration)
{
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
    for (const auto giveUp = std::chrono::steady_clock::now() + kReadyWithin; !isSocket(m_controlPath)
         && !hasExited(m_master.pid()) && !stopped() && std::chrono::steady_clock::now() < giveUp;)
        std::this_thread::sleep_for(kPollInterval);
    return isSocket(m_controlPath) && !hasExited(m_master.pid());
}

SharedSshConnection::SharedSshConnection(PrivateFolder folder, std::string controlPath, ChildProcess master)
    : m_folder(std::move(folder))
    , m_controlPath(std::move(controlPath))
    , m_master(std::move(master))
{
}

std::optional<SharedSshConnection::PrivateFolder> SharedSshConnection::PrivateFolder::make()
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "vellora-ssh-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) // mkdtemp makes it 0700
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
