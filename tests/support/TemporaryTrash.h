#pragma once

#include "TemporaryFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace vellora::testing {

/// The user's Trash in a temporary home for as long as it lives: HOME and XDG_DATA_HOME point
/// there, and are set back after.
class TemporaryTrash {
public:
    TemporaryTrash()
        : m_home(saved("HOME"))
        , m_data(saved("XDG_DATA_HOME"))
    {
        std::filesystem::create_directories(m_folder.path() / "data");
        ::setenv("HOME", m_folder.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_folder.path() / "data").c_str(), 1);
    }
    ~TemporaryTrash()
    {
        restore("HOME", m_home);
        restore("XDG_DATA_HOME", m_data);
    }
    TemporaryTrash(const TemporaryTrash&) = delete;
    TemporaryTrash& operator=(const TemporaryTrash&) = delete;

    /// Where a file of this name is once moved to the Trash.
    std::filesystem::path file(const std::string& name) const { return m_folder.path() / "data/Trash/files" / name; }
    /// Whether anything was moved there.
    bool isEmpty() const { return !std::filesystem::exists(m_folder.path() / "data/Trash/files"); }

private:
    static std::optional<std::string> saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    TemporaryFolder m_folder;
    std::optional<std::string> m_home;
    std::optional<std::string> m_data;
};

} // namespace vellora::testing
