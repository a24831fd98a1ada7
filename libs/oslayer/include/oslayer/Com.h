#pragma once

#include "oslayer/HResult.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::os {

// COM activation between processes of one machine (system root), as a local server (CLSCTX_LOCAL_SERVER)
// sees it. Class and interface ids are texts in registry form ("{743A444F-...}"); they compare
// without regard to case. A serving process listens on one owner-only Unix socket below
// <system root>/run/com/; a registered class object is the link run/com/<CLSID> to it, so two system
// roots never share a server. Calls travel as (object, interface id, method index, arguments) in
// length-prefixed frames of at most 64 KiB and come back as an HRESULT with the out values.

// The arguments or out values of one call: written and read in the same order.
class ComArgs {
public:
    ComArgs() = default;
    explicit ComArgs(std::vector<std::uint8_t> bytes)
        : m_bytes(std::move(bytes)) {}

    ComArgs& putUInt32(std::uint32_t value);
    ComArgs& putInt32(std::int32_t value) { return putUInt32(static_cast<std::uint32_t>(value)); }
    ComArgs& putText(const std::string& utf8); // an LPCWSTR travels as UTF-8

    // False (and a zero or empty value) when the bytes run out.
    bool getUInt32(std::uint32_t& value);
    bool getInt32(std::int32_t& value);
    bool getText(std::string& utf8);

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_read = 0;
};

// An object served by this process. Calls reach it one at a time, on the thread that runs the
// message loop (the single-threaded apartment).
class ComObject {
public:
    virtual ~ComObject() = default;
    // The interface ids QueryInterface answers for, in the order of the object's interface map
    // (IUnknown first); any other id gives E_NOINTERFACE.
    virtual std::vector<std::string> interfaceIds() const = 0;
    // Method `method` of interface `iid`, counted from 0 after the three IUnknown slots. None for a
    // method the interface does not have: the layer drops that caller's connection.
    virtual std::optional<HResult> invoke(const std::string& iid, std::uint32_t method, ComArgs& in, ComArgs& out) = 0;
};

constexpr const char* kIUnknown = "{00000000-0000-0000-C000-000000000046}";

// A client's reference to an object of another (or this) process: one connection, holding one
// reference, released when the proxy goes (or the connection closes).
class ComProxy {
public:
    ~ComProxy();
    ComProxy(const ComProxy&) = delete;
    ComProxy& operator=(const ComProxy&) = delete;

    const std::string& interfaceId() const { return m_iid; }
    // A call of method `method` of this proxy's interface; `out` is positioned at the out values.
    // RPC_E_DISCONNECTED when the server is gone.
    HResult call(std::uint32_t method, const ComArgs& in, ComArgs& out);
    HResult call(std::uint32_t method, const ComArgs& in = {});
    // Another reference to the same object for another interface; E_NOINTERFACE when it has none.
    HResult queryInterface(const std::string& iid, std::unique_ptr<ComProxy>& out);

private:
    friend struct ComProxyAccess;
    ComProxy(int socket, std::string path, std::uint32_t object, std::string iid);

    int m_socket;
    std::string m_path;
    std::uint32_t m_object;
    std::string m_iid;
};

// CoCreateInstance(CLSCTX_LOCAL_SERVER): connects to the class's live server; when there is none (or
// only a stale one) reads LocalServer32 from the class table (HKCU\Software\Classes over
// HKLM\SOFTWARE\Classes, as HKCR reads) and starts that program detached with "-Embedding", then
// waits, bounded, for it to register the class object. REGDB_E_CLASSNOTREG at once when no program is
// registered; CO_E_SERVER_EXEC_FAILURE when it cannot start, exits or never registers. lastComError()
// tells the detail.
HResult createInstance(const std::string& clsid, const std::string& iid, std::unique_ptr<ComProxy>& out);

// Detail of the calling thread's last failed COM call of the layer (empty after a success).
std::string lastComError();

// Server side, CoRegisterClassObject(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE): every activation asks
// the factory for the object (a singleton factory answers the same one). Answers a cookie.
using ComFactory = std::function<std::shared_ptr<ComObject>()>;
HResult registerClassObject(const std::string& clsid, ComFactory factory, std::uint32_t& cookie);
// CoRevokeClassObject: new activations no longer reach this process.
HResult revokeClassObject(std::uint32_t cookie);

// The running-object table of the machine (GetRunningObjectTable with ROTFLAGS_ALLOWANYCLIENT): an
// object registered under the class moniker of `clsid`, for `iid`; any process of this system root
// finds it by the class id.
HResult registerRunningObject(const std::string& clsid, std::shared_ptr<ComObject> object, const std::string& iid,
    std::uint32_t& cookie);
HResult revokeRunningObject(std::uint32_t cookie);
// Lookup by class moniker: a proxy for the registered interface; MK_E_UNAVAILABLE when none runs.
HResult getRunningObject(const std::string& clsid, std::unique_ptr<ComProxy>& out);

// The message loop of the serving thread (GetMessage/DispatchMessage): serves incoming calls one at
// a time until postQuitMessage, which, like WM_QUIT, takes effect once no call is waiting. Answers
// the quit code.
int runMessageLoop();
// PostQuitMessage: any thread.
void postQuitMessage(int code);
// Serves calls for a while without a loop of one's own (a message-pumping wait).
void pumpMessagesFor(std::chrono::milliseconds duration);

// The module's lock count (CoAddRefServerProcess's count): the live references of all connections
// plus lockModule() calls not undone.
int moduleLockCount();
void lockModule();
void unlockModule();

} // namespace zel::os
