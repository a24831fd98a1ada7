#pragma once

#include "oslayer/Com.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zel::hushdock {

using zel::os::HResult;

// Not started yet: the caller retries (HRESULT_FROM_WIN32(ERROR_CONNECTION_INVALID)-like 0x800704D5).
constexpr HResult kNotStartedYet = static_cast<HResult>(0x800704D5);

// What the monitor takes from its surroundings; tests give a clock of their own.
struct MonitorEnvironment {
    // System time in 100 ns units.
    std::function<std::int64_t()> now;
    std::uint32_t processId = 0;
    // Posts the quit message to the serving thread.
    std::function<void()> postQuit;
    // Registers the object in the running-object table under the class moniker.
    std::function<HResult(const std::shared_ptr<zel::os::ComObject>&, std::uint32_t& cookie)> registerRunning;
    std::function<void(std::uint32_t cookie)> revokeRunning;
    bool startWatchdog = true;

    // The program's: the system clock, this process, the layer's loop and table.
    static MonitorEnvironment standard();
};

// The AutoPlay cancellation handler: the shell asks it about every drive whose AutoPlay is about to
// start; it cancels for the maker's virtual CD drives. A watchdog thread, a client of its own server,
// ends the server once nobody has reset it for two expiries.
class CAutorunMonitor : public zel::os::ComObject, public std::enable_shared_from_this<CAutorunMonitor> {
public:
    explicit CAutorunMonitor(MonitorEnvironment environment);
    ~CAutorunMonitor() override;

    // The singleton factory's construction: the watchdog, then the running-object registration
    // (allow any client). E_FAIL when the watchdog already runs or cannot start.
    HResult startMonitor();
    // Revokes the registration, stops the watchdog and waits for it (bounded, then without limit).
    void stop();

    HResult InitializeMonitorAndResetWatchdog();
    HResult TerminateServer();
    HResult CheckForTimeout(std::uint32_t pid);
    HResult AllowAutoPlay(const std::string& path, std::uint32_t contentType, const std::string& label,
        std::uint32_t serialNumber);

    int state() const { return m_state; }

    std::vector<std::string> interfaceIds() const override;
    std::optional<HResult> invoke(const std::string& iid, std::uint32_t method, zel::os::ComArgs& in,
        zel::os::ComArgs& out) override;

private:
    void resetWatchdog() { m_lastReset = m_environment.now(); }
    void watchdogLoop();

    MonitorEnvironment m_environment;
    int m_state = 0;
    std::int64_t m_lastReset = 0;
    HResult m_registrationResult;
    std::uint32_t m_cookie = 0;
    std::thread m_watchdog;
    // stopEvent: a manual-reset event.
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_stopSignalled = false;
    bool m_watchdogEnded = false;
};

// Whether a drive (its root text, "F:\") belongs to the maker's virtual CD driver: a CD-ROM drive
// whose storage descriptor carries bus type 14, product id "RezizedIR" and the driver's identifier,
// and that answers the driver's identify request with one byte 1.
bool isZelVirtualDrive(const std::string& path);

} // namespace zel::hushdock
