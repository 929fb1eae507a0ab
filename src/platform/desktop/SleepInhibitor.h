#pragma once

#include <memory>
#include <string>

namespace vellora {

/// Keeps the computer from sleeping or idling into sleep while it lives: a logind "sleep:idle"
/// inhibitor lock, asked for without blocking and released when the object goes. Where there is
/// no system bus, or logind refuses, it holds nothing and says nothing. Main thread only.
class SleepInhibitor {
public:
    SleepInhibitor(const std::string& applicationName, const std::string& reason);
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    /// Vellora Sync's inhibitor, saying why, as a token the caller drops to let it go.
    static std::shared_ptr<void> forVelloraSync(const std::string& reason);

    /// Whether logind has granted the lock so far.
    bool isHeld() const;

    struct Lock;

private:
    std::shared_ptr<Lock> m_lock;
};

} // namespace vellora
