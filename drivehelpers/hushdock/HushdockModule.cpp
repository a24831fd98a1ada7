/*
 * Registers or removes the COM server in the registry, or runs it, depending on the command line.
 * Registration sends its class entries through a writer that remembers the first error, and
 * touches the machine's AutoPlay handler list only if all of them succeeded. Serving offers a
 * factory for one shared monitor and runs the message loop until a quit message arrives, either
 * from the monitor or from a thread that finds the module unused for long enough. The end then
 * follows a fixed order: the helper thread, the monitor's watchdog, the class object, a last
 * pause.
 */
#include "HushdockModule.h"

#include "AutorunMonitor.h"
#include "HushdockIds.h"
#include "HushdockTimes.h"

#include "oslayer/Com.h"
#include "oslayer/Process.h"
#include "oslayer/Registry.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

namespace zel::hushdock {

namespace hr = zel::os::hr;
using zel::os::Hive;
using zel::os::RegKeyPath;

namespace {

constexpr const char* kCancelAutoplayKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\CancelAutoplay\\CLSID";
constexpr const char* kProxyStub = "{00020424-0000-0000-C000-000000000046}";

struct OwnInterface {
    const char* iid;
    const char* name;
};
// Registration and removal both walk this list, so an entry added here is written and deleted
// alike. IQueryCancelAutoPlay is left out because it belongs to Windows, and unregistering this
// server must not delete its entry.
constexpr OwnInterface kInterfaces[] = {{kIidAutorunMonitor, "IAutorunMonitor"},
    {kIidAutorunMonitorInternal, "IZELAutorunMonitorInternal"}};

HResult fromRegistry(long error)
{
    return error == zel::os::RegError::Success ? hr::Ok : zel::os::hresultFromWin32(static_cast<std::uint32_t>(error));
}

// Writes keys and values in order; the first failure wins.
class Writer {
public:
    // The choice of hive and root is made once here, so the callers use the same relative paths
    // for both kinds of registration.
    explicit Writer(bool perUser)
        : m_hive(perUser ? Hive::CurrentUser : Hive::LocalMachine)
        , m_root(perUser ? "Software\\Classes\\" : "SOFTWARE\\Classes\\")
    {
    }

    // The default value is the one with the empty name. With withDefault false the key is created
    // and its default value is left untouched.
    Writer& key(const std::string& path, const std::string& defaultValue = {}, bool withDefault = true)
    {
        const RegKeyPath place{m_hive, zel::os::RegistryView::View64, m_root + path};
        note(zel::os::regCreateKey(place));
        if (withDefault)
            text(path, "", defaultValue);
        return *this;
    }
    Writer& text(const std::string& path, const std::string& name, const std::string& value)
    {
        note(zel::os::regSetValue({m_hive, zel::os::RegistryView::View64, m_root + path}, name,
            {zel::os::RegType::String, zel::os::regStringBytes(value)}));
        return *this;
    }
    Writer& dword(const std::string& path, const std::string& name, std::uint32_t value)
    {
        note(zel::os::regSetValue({m_hive, zel::os::RegistryView::View64, m_root + path}, name,
            {zel::os::RegType::Dword, zel::os::regDwordBytes(value)}));
        return *this;
    }
    Writer& removeTree(const std::string& path)
    {
        const long error = zel::os::regDeleteTree({m_hive, zel::os::RegistryView::View64, m_root + path});
        // A tree that is already gone counts as removed, so unregistering twice, or after a
        // partial registration, still succeeds.
        if (error != zel::os::RegError::FileNotFound)
            note(error);
        return *this;
    }
    HResult result() const { return m_result; }

private:
    // Later errors do not replace the first. The chain is not cut short either: the remaining
    // writes are still attempted, and the caller asks for result() at the end.
    void note(long error)
    {
        if (m_result == hr::Ok)
            m_result = fromRegistry(error);
    }

    Hive m_hive;
    std::string m_root;
    HResult m_result = hr::Ok;
};

std::string classId() { return std::string(kClsidAutorunMonitor); }
// Drops the first and last character, leaving 36 of the 38. The handler list names its values in
// this form.
std::string classIdWithoutBraces() { return classId().substr(1, classId().size() - 2); }

// Accepts "-" or "/" and ignores case, but the whole name must match: "/regserver" is RegServer,
// while "-RegServerPerUser" is not, because the lengths differ. The characters are compared as
// unsigned because std::tolower is undefined for negative values other than EOF.
bool isSwitch(const std::string& argument, const char* name)
{
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/'))
        return false;
    const std::string text = argument.substr(1);
    const std::string wanted = name;
    return text.size() == wanted.size()
        && std::equal(text.begin(), text.end(), wanted.begin(),
            [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

} // namespace

HResult CHushdockModule::registerServer(bool perUser, const std::string& modulePath)
{
    Writer w(perUser);
    // The AppID script (101).
    w.key(std::string("AppID\\") + kAppId, "Hushdock").dword(std::string("AppID\\") + kAppId, "ROTFlags", 1);
    // This key only leads from the program's name to the AppID, so it gets no default value.
    w.key("AppID\\Hushdock.EXE", {}, false).text("AppID\\Hushdock.EXE", "AppID", kAppId);
    // The class script (102).
    w.key(kProgId, kClassDescription).key(std::string(kProgId) + "\\CLSID", classId());
    w.key(kVersionIndependentProgId, kClassDescription)
        .key(std::string(kVersionIndependentProgId) + "\\CLSID", classId())
        .key(std::string(kVersionIndependentProgId) + "\\CurVer", kProgId);
    const std::string clsidKey = "CLSID\\" + classId();
    w.key(clsidKey, kClassDescription)
        .key(clsidKey + "\\ProgID", kProgId)
        .key(clsidKey + "\\VersionIndependentProgID", kVersionIndependentProgId)
        .key(clsidKey + "\\LocalServer32", modulePath)
        .key(clsidKey + "\\TypeLib", kTypeLibId);
    // The type library and its interfaces.
    const std::string typeLib = std::string("TypeLib\\") + kTypeLibId + "\\1.0";
    w.key(typeLib, kTypeLibName).key(typeLib + "\\FLAGS", "0").key(typeLib + "\\0\\win64", modulePath);
    // "C:\Tools\Hushdock.exe" gives "C:\Tools"; a path without a backslash gives an empty text.
    const std::size_t folderEnd = modulePath.rfind('\\');
    w.key(typeLib + "\\HELPDIR", folderEnd == std::string::npos ? std::string() : modulePath.substr(0, folderEnd));
    for (const OwnInterface& own : kInterfaces) {
        const std::string key = std::string("Interface\\") + own.iid;
        w.key(key, own.name)
            .key(key + "\\ProxyStubClsid32", kProxyStub)
            .key(key + "\\TypeLib", kTypeLibId)
            .text(key + "\\TypeLib", "Version", "1.0");
    }
    // Stopping here keeps the handler list from naming a class whose entries could not all be
    // written.
    if (w.result() != hr::Ok)
        return w.result();
    // The AutoPlay handler list is the machine's, whichever way the class is registered.
    const RegKeyPath cancel{Hive::LocalMachine, zel::os::RegistryView::View64, kCancelAutoplayKey};
    // The class is listed by the name of the value; its content is an empty string. Since this
    // goes to the machine's hive, a per-user registration needs write access there too.
    long error = zel::os::regCreateKey(cancel);
    if (error == zel::os::RegError::Success)
        error = zel::os::regSetValue(cancel, classIdWithoutBraces(), {zel::os::RegType::String, zel::os::regStringBytes("")});
    return fromRegistry(error);
}

HResult CHushdockModule::unregisterServer(bool perUser)
{
    Writer w(perUser);
    w.removeTree("CLSID\\" + classId()).removeTree(kProgId).removeTree(kVersionIndependentProgId);
    w.removeTree(std::string("TypeLib\\") + kTypeLibId);
    for (const OwnInterface& own : kInterfaces)
        w.removeTree(std::string("Interface\\") + own.iid);
    // The AppID entries go; the AppID key itself and the CancelAutoplay keys stay.
    w.removeTree(std::string("AppID\\") + kAppId).removeTree("AppID\\Hushdock.EXE");
    if (w.result() != hr::Ok)
        return w.result();
    // Reached only when the class entries went without an error. A missing value is fine, as with
    // the trees.
    const long error = zel::os::regDeleteValue({Hive::LocalMachine, zel::os::RegistryView::View64, kCancelAutoplayKey},
        classIdWithoutBraces());
    return error == zel::os::RegError::FileNotFound ? hr::Ok : fromRegistry(error);
}

HResult CHushdockModule::run(const std::vector<std::string>& arguments)
{
    const std::string modulePath = zel::os::executablePath();
    // The first known switch decides and the arguments after it are not looked at.
    for (const std::string& argument : arguments) {
        if (isSwitch(argument, "RegServer"))
            return registerServer(false, modulePath);
        if (isSwitch(argument, "UnregServer"))
            return unregisterServer(false);
        if (isSwitch(argument, "RegServerPerUser"))
            return registerServer(true, modulePath);
        if (isSwitch(argument, "UnregServerPerUser"))
            return unregisterServer(true);
    }
    // "-Embedding" and any unknown switch start the server.
    return serve();
}

HResult CHushdockModule::serve()
{
    std::shared_ptr<CAutorunMonitor> monitor;
    HResult startResult = hr::Ok;
    // The singleton factory: one object for the life of the process.
    auto factory = [&]() -> std::shared_ptr<zel::os::ComObject> {
        // The monitor is kept only once it has started. After a failed start the variable stays
        // empty, so the next activation tries again with a new object. The factory holds these
        // locals by reference, so the class must be revoked before this function returns.
        if (!monitor) {
            auto made = std::make_shared<CAutorunMonitor>(MonitorEnvironment::standard());
            startResult = made->startMonitor();
            if (startResult != hr::Ok)
                return nullptr;
            monitor = made;
        }
        return monitor;
    };
    std::uint32_t cookie = 0;
    const HResult registered = zel::os::registerClassObject(kClsidAutorunMonitor, factory, cookie);
    // Nothing has been started yet at this point, so there is nothing to undo.
    if (registered != hr::Ok)
        return registered;

    // The shutdown monitor: once the lock count is zero for the quiet time, the loop ends.
    std::atomic<bool> loopEnded{false};
    // Looks every 10 ms. Any lock starts the quiet time afresh, and the time also runs from the
    // thread's start, so a server that nobody ever locks ends as well.
    std::thread shutdownMonitor([&] {
        auto quietSince = std::chrono::steady_clock::now();
        while (!loopEnded.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (zel::os::moduleLockCount() > 0) {
                quietSince = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - quietSince >= kShutdownQuiet) {
                zel::os::postQuitMessage(0);
                return;
            }
        }
    });
    const int code = zel::os::runMessageLoop();
    // Set before the join; otherwise the join would last until the quiet time had passed. The
    // thread sees the flag after its current sleep, about 10 ms at most.
    loopEnded.store(true);
    shutdownMonitor.join();
    // The watchdog stops before the class goes, so that it never activates a server anew.
    if (monitor)
        monitor->stop();
    zel::os::revokeClassObject(cookie);
    // The end's pause; calls on live objects are still answered meanwhile (with E_ABORT), so a
    // client holding the old instance learns to drop it.
    zel::os::pumpMessagesFor(kEndSleep);
    return static_cast<HResult>(code);
}

} // namespace zel::hushdock
