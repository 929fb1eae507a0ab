/*
 * Gathers what a test needs to log in to the SSH server from four environment variables, read
 * afresh at each call.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellora::testing {

/// The SSH server that with-ssh-server started for this test program.
struct TestServer {
    int port = 0;
    std::string user;
    std::string password;
    std::filesystem::path home;

    static TestServer fromEnvironment()
    {
        const auto value = [](const char* name) {
            const char* text = std::getenv(name);
            return text ? std::string(text) : std::string();
        };
        const std::string port = value("VELLORA_TEST_SSH_PORT");
        // An unset variable counts as empty, so a missing port becomes 0, while a port that does
        // not begin with a number makes std::stoi throw.
        return TestServer{port.empty() ? 0 : std::stoi(port), value("VELLORA_TEST_SSH_USER"),
            value("VELLORA_TEST_SSH_PASSWORD"), value("VELLORA_TEST_SSH_HOME")};
    }
};

} // namespace vellora::testing
