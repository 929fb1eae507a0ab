/*
 * Pairs with a real SSH server by password and checks that the key alone connects afterwards, then
 * that a wrong password, a silent server and a closed port each end in the expected error. Along
 * the way the password is searched for in the argument lists of running processes and in the files
 * below HOME. RemoteFixture supplies the server, a key path in a folder of the case's own and the
 * profiles, and skips the cases when there is no server.
 */
#include "ErrorOf.h"
#include "RemoteFixture.h"
#include "config/RemoteLocationSetupService.h"
#include "engine/SyncEngine.h"
#include "engine/SyncEngineError.h"

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vellora {
namespace {

using testing::errorOf;
using testing::readFile;
using SetupError = RemoteLocationSetupService::SetupError;
namespace fs = std::filesystem;

/// Reads every process's argument list over and over while it lives, and remembers any that
/// held `secret`.
class ArgumentListWatch {
public:
    explicit ArgumentListWatch(std::string secret)
        : m_secret(std::move(secret))
        , m_thread([this] { watch(); })
    {
    }
    // Destroying a thread that is still joinable would end the program. After an earlier stop()
    // the thread is no longer joinable and the join is skipped.
    ~ArgumentListWatch() { stop(); }
    // The thread works on this object through its address, so the object must stay where it is.
    ArgumentListWatch(const ArgumentListWatch&) = delete;
    ArgumentListWatch& operator=(const ArgumentListWatch&) = delete;

    /// How many argument lists were read, and those that held the secret.
    std::pair<int, std::vector<std::string>> stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        // The count and the list have no lock. While the thread runs they belong to it, and they
        // may be read here only because the join came first.
        return {m_reads, m_leaks};
    }

private:
    /// Plain reads: a process may end while its file is read.
    static std::string argumentsOf(const fs::path& file)
    {
        std::string arguments;
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // A process that is gone already gives an empty list, which still counts as one read.
        if (descriptor < 0)
            return arguments;
        std::array<char, 4096> buffer{};
        for (ssize_t count; (count = ::read(descriptor, buffer.data(), buffer.size())) > 0;)
            arguments.append(buffer.data(), static_cast<std::size_t>(count));
        ::close(descriptor);
        return arguments;
    }

    void watch()
    {
        while (!m_done) {
            for (const auto& entry : fs::directory_iterator("/proc")) {
                const auto name = entry.path().filename().string();
                // Only names made of digits are processes; /proc holds much else.
                if (name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                const std::string arguments = argumentsOf(entry.path() / "cmdline");
                ++m_reads;
                // A process that lives through several passes is recorded once for each, so the
                // list may repeat itself.
                if (arguments.find(m_secret) != std::string::npos)
                    m_leaks.push_back(arguments);
            }
            // Kept short, because a process that starts and ends between two passes goes unseen.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string m_secret;
    std::atomic<bool> m_done = false;
    int m_reads = 0;
    std::vector<std::string> m_leaks;
    // Declared last: members are initialized in this order, and watch() uses all the others as
    // soon as the thread starts.
    std::thread m_thread;
};

/// Every file below `root` whose contents hold `secret`.
std::vector<fs::path> filesHolding(const fs::path& root, const std::string& secret)
{
    std::vector<fs::path> found;
    // Folders that may not be entered are passed over, where the default would be to throw.
    for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
        if (entry.is_regular_file() && readFile(entry.path()).find(secret) != std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

using PairingTest = testing::RemoteFixture;

TEST_F(PairingTest, PasswordPairsOnceAndTheKeyAloneConnectsAfterwards)
{
    const auto profile = destination("/music/");
    const RemoteLocationSetupService service;

    // Started before the pairing and stopped right after it, so that it covers the whole of
    // installPublicKey().
    ArgumentListWatch watch(server.password);
    service.installPublicKey(profile, server.password, keyPath);
    const auto [reads, leaks] = watch.stop();
    // With no list read, finding no leak would prove nothing.
    EXPECT_GT(reads, 0);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(leaks.empty()) << "the password was in an argument list: " << leaks.front();

    // Connecting again needs no password: the key is accepted in batch mode.
    service.ensureKeyPair(keyPath);
    const auto info = SyncEngine(configuration("/music/", profile)).validateRemoteRsync();
    ASSERT_TRUE(info);
    EXPECT_GE(info->version, (RsyncVersion{3, 1, 0}));
    EXPECT_TRUE(info->supportsIconv);
    EXPECT_NE(info->displayLine.find("rsync"), std::string::npos);

    EXPECT_TRUE(filesHolding(std::getenv("HOME"), server.password).empty());
}

TEST_F(PairingTest, WrongPasswordFailsWithTheTranscriptAndNeverShowsThePassword)
{
    // Built from the real password, so it can never happen to equal it.
    const std::string wrong = "not-" + server.password;
    const auto error = errorOf<SetupError>(
        [&] { RemoteLocationSetupService().installPublicKey(destination("/music/"), wrong, keyPath); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), SetupError::Case::commandFailed);
    EXPECT_NE(error->message().find("Permission denied"), std::string::npos) << error->message();
    EXPECT_EQ(error->message().find(wrong), std::string::npos);
    EXPECT_TRUE(filesHolding(std::getenv("HOME"), wrong).empty());

    // Nothing was installed: the key is refused and batch mode does not prompt.
    const auto check = errorOf<SyncEngineError>(
        [&] { SyncEngine(configuration("/music/", destination("/music/"))).validateRemoteRsync(); });
    // keyPath lies in this case's own folder, so a key that another case installed does not help
    // here.
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->is<SyncEngineError::RemoteRsyncUnavailable>()) << check->message();
}

TEST_F(PairingTest, AServerThatNeverAnswersTimesOut)
{
    // A socket that listens but never speaks: the connection is made, the banner never comes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind() picks a free one. getsockname() then fills it in, in network
    // byte order, hence the ntohs() below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections to a listening socket without an accept(), so the client
    // gets through and is left waiting.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    const auto error = errorOf<SetupError>([&] {
        RemoteLocationSetupService().installPublicKey(
            destination("/music/", ntohs(address.sin_port)), "secret", keyPath);
    });
    ::close(listener);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), SetupError::Case::pairingTimedOut) << error->message();
}

TEST_F(PairingTest, AnUnreachablePortFailsTheCheckWithinSeconds)
{
    // A port that was free a moment ago: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);

    // Done before the clock starts, so that work on the key does not count towards the six
    // seconds.
    RemoteLocationSetupService().ensureKeyPair(keyPath);
    const auto start = std::chrono::steady_clock::now();
    const auto error = errorOf<SyncEngineError>([&] {
        SyncEngine(configuration("/music/", destination("/music/", ntohs(address.sin_port)))).validateRemoteRsync();
    });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is<SyncEngineError::RemoteRsyncUnavailable>());
    EXPECT_NE(error->message().find("Connection refused"), std::string::npos) << error->message();
    EXPECT_LT(elapsed, std::chrono::seconds(6));
}

} // namespace
} // namespace vellora
