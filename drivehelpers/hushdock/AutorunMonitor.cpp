/*
 * Decides whether AutoPlay may start on a drive and ends the serving process when nobody shows
 * interest in it any more. Calls arrive through invoke(), which picks the method by interface and
 * slot. The methods share m_state (0 not started, 1 active, 2 one expiry passed, 3 ending) and the
 * time of the last reset. A watchdog thread calls CheckForTimeout through a proxy at intervals,
 * which moves the state onward, while a reset or a cancelled AutoPlay brings it back to 1.
 * startMonitor() has to come before use, and stop() ends the thread and the registration.
 */
#include "AutorunMonitor.h"

#include "DeviceFile.h"
#include "HushdockIds.h"
#include "HushdockTimes.h"

#include "oslayer/Process.h"
#include "oslayer/VirtualCdDriver.h"
#include "oslayer/Volumes.h"

#include <chrono>
#include <cstring>

namespace zel::hushdock {

namespace hr = zel::os::hr;

MonitorEnvironment MonitorEnvironment::standard()
{
    MonitorEnvironment environment;
    environment.now = [] {
        // FILETIME units: 100 ns since 1601.
        const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch())
                                   .count();
        // One second after the start of 1970 is 1,000,000,000 ns, hence 10,000,000 units, plus the
        // distance between the two epochs.
        return since1970 / 100 + 116444736000000000LL;
    };
    environment.processId = zel::os::currentProcessId();
    environment.postQuit = [] { zel::os::postQuitMessage(0); };
    environment.registerRunning = [](const std::shared_ptr<zel::os::ComObject>& object, std::uint32_t& cookie) {
        return zel::os::registerRunningObject(kClsidAutorunMonitor, object, kIidQueryCancelAutoPlay, cookie);
    };
    environment.revokeRunning = [](std::uint32_t cookie) { zel::os::revokeRunningObject(cookie); };
    return environment;
}

CAutorunMonitor::CAutorunMonitor(MonitorEnvironment environment)
    : m_environment(std::move(environment))
    , m_registrationResult(hr::Fail)
{
    // Calls the clock, so the environment must bring one; the other callbacks may be empty. The
    // first expiry counts from construction.
    resetWatchdog();
}

// Destroying a joinable std::thread ends the program, and the thread works on this object through
// a plain pointer.
CAutorunMonitor::~CAutorunMonitor() { stop(); }

// The object must already be owned by a shared_ptr, because shared_from_this() is used for the
// registration.
HResult CAutorunMonitor::startMonitor()
{
    // Assigning to a std::thread that is still joinable would end the program.
    if (m_watchdog.joinable())
        return hr::Fail;
    if (m_environment.startWatchdog) {
        try {
            m_watchdog = std::thread(&CAutorunMonitor::watchdogLoop, this);
        } catch (const std::system_error&) {
            return hr::Fail;
        }
    }
    // Creation succeeds even when the registration fails; InitializeMonitorAndResetWatchdog tells.
    m_registrationResult = m_environment.registerRunning ? m_environment.registerRunning(shared_from_this(), m_cookie)
                                                         : hr::Fail;
    return hr::Ok;
}

void CAutorunMonitor::stop()
{
    // Setting the result back to Fail makes a second stop(), such as the destructor's, skip the
    // revocation.
    if (m_registrationResult == hr::Ok && m_environment.revokeRunning) {
        m_environment.revokeRunning(m_cookie);
        m_registrationResult = hr::Fail;
    }
    {
        // Changing the flag under the mutex keeps the watchdog from missing the notification
        // between its test of the flag and its sleep.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopSignalled = true;
    }
    m_stopChanged.notify_all();
    if (!m_watchdog.joinable())
        return;
    if (m_watchdog.get_id() == std::this_thread::get_id()) {
        m_watchdog.detach();
        return;
    }
    // Bounded first, then without limit. The wait serves calls meanwhile: the watchdog may be in the
    // middle of one to this very thread.
    const auto deadline = std::chrono::steady_clock::now() + kWatchdogJoinWait;
    const auto ended = [this] {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        return m_watchdogEnded;
    };
    while (!ended() && std::chrono::steady_clock::now() < deadline)
        zel::os::pumpMessagesFor(std::chrono::milliseconds(10));
    m_watchdog.join();
}

HResult CAutorunMonitor::InitializeMonitorAndResetWatchdog()
{
    // The order matters: a monitor not yet started and one that is ending are reported as such
    // before the registration's result is looked at. From state 2 a successful call goes back to 1
    // and undoes the first expiry.
    if (m_state == 0)
        return kNotStartedYet;
    if (m_state == 3)
        return hr::Abort;
    if (m_registrationResult != hr::Ok)
        return m_registrationResult;
    m_state = 1;
    resetWatchdog();
    return hr::Ok;
}

HResult CAutorunMonitor::TerminateServer()
{
    m_state = 3;
    if (m_environment.postQuit)
        m_environment.postQuit();
    return hr::Ok;
}

HResult CAutorunMonitor::CheckForTimeout(std::uint32_t pid)
{
    if (pid != m_environment.processId)
        return hr::InvalidArg;
    if (m_state == 0)
        m_state = 1;
    // Brought to the unit of now(), 100 ns: one second would be 10,000,000.
    const std::int64_t expiry = std::chrono::duration_cast<std::chrono::nanoseconds>(kExpiry).count() / 100;
    // In state 2 the answer is False even before the expiry, which makes the watchdog drop its
    // proxy and create a new one.
    if (m_environment.now() - m_lastReset < expiry)
        return m_state == 1 ? hr::Ok : hr::False;
    // The first expiry only warns and starts a new period; the second ends the server. With expiry
    // E and no reset, the end therefore comes no sooner than 2E after the last reset.
    if (m_state == 1) {
        m_state = 2;
        resetWatchdog();
        return hr::False;
    }
    m_state = 3;
    TerminateServer();
    return hr::False;
}

// Ok lets AutoPlay go on and False cancels it. Only the path has a say; the other arguments are
// ignored.
HResult CAutorunMonitor::AllowAutoPlay(const std::string& path, std::uint32_t, const std::string&, std::uint32_t)
{
    if (path.empty()) {
        // GetDriveType of an empty text asks about the current folder's drive.
        const std::string current = zel::os::currentDirectory();
        if (current.size() >= 2 && zel::os::driveType(current.substr(0, 2)) == zel::os::DriveType::CdRom)
            return hr::InvalidArg;
        return hr::Ok;
    }
    if (!isZelVirtualDrive(path))
        return hr::Ok;
    // A cancellation counts as use, so it restarts the watchdog's period.
    m_state = 1;
    resetWatchdog();
    return hr::False;
}

std::vector<std::string> CAutorunMonitor::interfaceIds() const
{
    return {zel::os::kIUnknown, kIidAutorunMonitor, kIidQueryCancelAutoPlay, kIidAutorunMonitorInternal};
}

// Slot 0 exists in three interfaces, so both the interface and the index are compared. Arguments
// are read in the order of the method's parameters. An unknown method or an unreadable argument
// gives nullopt, and nothing is called.
std::optional<HResult> CAutorunMonitor::invoke(const std::string& iid, std::uint32_t methodIndex, zel::os::ComArgs& in,
    zel::os::ComArgs&)
{
    if (iid == kIidAutorunMonitor && methodIndex == method::InitializeMonitorAndResetWatchdog)
        return InitializeMonitorAndResetWatchdog();
    if (iid == kIidAutorunMonitor && methodIndex == method::TerminateServer)
        return TerminateServer();
    if (iid == kIidAutorunMonitorInternal && methodIndex == method::CheckForTimeout) {
        std::uint32_t pid = 0;
        if (!in.getUInt32(pid))
            return std::nullopt;
        return CheckForTimeout(pid);
    }
    if (iid == kIidQueryCancelAutoPlay && methodIndex == method::AllowAutoPlay) {
        std::string path, label;
        std::uint32_t contentType = 0, serial = 0;
        if (!in.getText(path) || !in.getUInt32(contentType) || !in.getText(label) || !in.getUInt32(serial))
            return std::nullopt;
        return AllowAutoPlay(path, contentType, label, serial);
    }
    return std::nullopt;
}

// Touches the monitor's state only through the proxy call, never directly, as m_state and
// m_lastReset have no lock.
void CAutorunMonitor::watchdogLoop()
{
    std::unique_ptr<zel::os::ComProxy> instance;
    for (;;) {
        // A failed creation leaves the pointer empty; the loop then just waits and tries again in
        // the next round.
        if (!instance)
            zel::os::createInstance(kClsidAutorunMonitor, kIidAutorunMonitorInternal, instance);
        if (instance) {
            zel::os::ComArgs args;
            args.putUInt32(m_environment.processId);
            if (instance->call(method::CheckForTimeout, args) != hr::Ok)
                instance.reset(); // a new one next time
        }
        std::unique_lock<std::mutex> lock(m_stopMutex);
        if (m_stopChanged.wait_for(lock, kWatchdogWait, [this] { return m_stopSignalled; }))
            break;
    }
    // The proxy is released before the end is announced, so stop() is still serving calls while
    // this happens.
    instance.reset();
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_watchdogEnded = true;
    }
    m_stopChanged.notify_all();
}

bool isZelVirtualDrive(const std::string& path)
{
    if (path.empty() || zel::os::driveType(path) != zel::os::DriveType::CdRom)
        return false;
    DeviceFile device;
    // For "F:\" this opens "\\.\F:", the volume itself and not its root folder.
    if (device.open(std::string("\\\\.\\") + path[0] + ":") != hr::Ok)
        return false;
    std::vector<std::uint8_t> bytes;
    std::size_t returned = 0;
    bool ours = false;
    if (device.queryStorageDescriptor(bytes, 1024, returned) == hr::Ok && returned > 39) {
        // The 16 identifier bytes start at offset 4 of the raw properties, hence the minimum of
        // 20.
        zel::os::StorageDescriptorView view;
        ours = zel::os::readStorageDescriptor(bytes, returned, view) && view.busType == zel::os::kVirtualCdBusType
            && view.productId == zel::os::kVirtualCdProductId && view.rawProperties.size() >= 20
            && std::memcmp(view.rawProperties.data() + 4, zel::os::kVirtualCdDriverId, 16) == 0;
    }
    // The driver's own control code is sent only to a drive whose descriptor has already matched,
    // not to every CD-ROM drive.
    if (ours) {
        std::vector<std::uint8_t> answer;
        ours = device.control(zel::os::kVirtualCdIdentifyControl, answer, 1, returned) == hr::Ok && returned == 1
            && answer[0] == 1;
    }
    device.close();
    return ours;
}

} // namespace zel::hushdock
