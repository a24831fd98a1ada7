// The client side of COM activation: proxies, CoCreateInstance and the running-object lookup.
#include "oslayer/ChildProcess.h"
#include "oslayer/Com.h"
#include "oslayer/HostPath.h"
#include "oslayer/Registry.h"

#include "ComWire.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace zel::os {

namespace {

// One text per thread, so a failure on another thread does not overwrite the reason this one is
// about to read.
thread_local std::string t_lastError;

// How long an activation waits for a started server to register its class object.
constexpr auto kServerStartBound = std::chrono::seconds(10);

} // namespace

namespace detail {
void setLastComError(std::string text) { t_lastError = std::move(text); }
} // namespace detail

std::string lastComError() { return t_lastError; }

ComArgs& ComArgs::putUInt32(std::uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
}

// The length counts bytes, not characters, and no terminator follows: "abc" takes seven bytes, 03
// 00 00 00 and the three letters.
ComArgs& ComArgs::putText(const std::string& utf8)
{
    putUInt32(static_cast<std::uint32_t>(utf8.size()));
    m_bytes.insert(m_bytes.end(), utf8.begin(), utf8.end());
    return *this;
}

bool ComArgs::getUInt32(std::uint32_t& value)
{
    value = 0;
    // m_read moves only after a check like this one, so it does not pass the end and the
    // subtraction cannot wrap. On short input the value is 0 and the position stays.
    if (m_bytes.size() - m_read < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(m_bytes[m_read + static_cast<std::size_t>(i)]) << (8 * i);
    m_read += 4;
    return true;
}

bool ComArgs::getInt32(std::int32_t& value)
{
    std::uint32_t raw = 0;
    const bool ok = getUInt32(raw);
    value = static_cast<std::int32_t>(raw);
    return ok;
}

bool ComArgs::getText(std::string& utf8)
{
    utf8.clear();
    std::uint32_t length = 0;
    // The length comes from the other side, so it is held against the bytes that are left before
    // anything is copied.
    if (!getUInt32(length) || m_bytes.size() - m_read < length)
        return false;
    utf8.assign(reinterpret_cast<const char*>(m_bytes.data() + m_read), length);
    m_read += length;
    return true;
}

// Builds proxies for the functions below. From then on the proxy owns the socket and closes it
// when destroyed.
struct ComProxyAccess {
    static std::unique_ptr<ComProxy> make(int socket, std::string path, std::uint32_t object, std::string iid)
    {
        return std::unique_ptr<ComProxy>(new ComProxy(socket, std::move(path), object, std::move(iid)));
    }
};

namespace {

// One request and its answer on a connection; RPC_E_DISCONNECTED when the server does not answer.
HResult exchange(int socket, const std::vector<std::uint8_t>& request, ComArgs& out)
{
    std::vector<std::uint8_t> answer;
    if (!comwire::writeFrame(socket, request) || !comwire::readFrame(socket, answer)) {
        detail::setLastComError("the server closed the connection");
        return hr::Disconnected;
    }
    // The answer starts with the result code; getInt32 moves past it, so `out` is left at the
    // first returned value.
    out = ComArgs(std::move(answer));
    std::int32_t result = hr::Disconnected;
    out.getInt32(result);
    return result;
}

// Create (clsid, iid) or Bind (object id, iid) on a new connection to `path`.
HResult connectFor(const std::string& path, std::uint8_t op, const std::string& target, std::uint32_t object,
    const std::string& iid, std::unique_ptr<ComProxy>& out)
{
    const int socket = comwire::connectTo(path);
    if (socket < 0)
        return hr::ObjectNotRunning;
    // The request is the operation's byte, then the class id as text or the object's number, then
    // the interface id, in the order Server::serve reads them.
    std::vector<std::uint8_t> request{op};
    ComArgs args;
    if (op == comwire::Create)
        args.putText(target);
    else
        args.putUInt32(object);
    args.putText(iid);
    request.insert(request.end(), args.bytes().begin(), args.bytes().end());
    ComArgs answer;
    const HResult result = exchange(socket, request, answer);
    std::uint32_t id = 0;
    // Success without an object number is no usable answer and counts as a lost connection. On
    // every failure the socket is closed here, as no proxy has taken it over.
    if (result != hr::Ok || !answer.getUInt32(id)) {
        ::close(socket);
        return result == hr::Ok ? hr::Disconnected : result;
    }
    out = ComProxyAccess::make(socket, path, id, comwire::canonicalId(iid));
    return hr::Ok;
}

// The program of LocalServer32: a quoted path, or the text up to a switch.
std::string programOf(const std::string& command)
{
    // `"C:\Apps\srv.exe" /auto` gives C:\Apps\srv.exe; when the closing quote is missing, the rest
    // of the text is taken.
    if (!command.empty() && command[0] == '"') {
        const std::size_t end = command.find('"', 1);
        return command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    // Spaces inside an unquoted path stay: `C:\My Apps\srv.exe -x` is cut at " -". Without a
    // switch the whole text is the program.
    const std::size_t switchAt = command.find(" -") != std::string::npos ? command.find(" -") : command.find(" /");
    std::string program = command.substr(0, switchAt);
    while (!program.empty() && program.back() == ' ')
        program.pop_back();
    return program;
}

// The class's LocalServer32 as HKCR reads it: the user's classes over the machine's.
std::optional<std::string> localServerOf(const std::string& clsid)
{
    const std::string key = "CLSID\\" + comwire::canonicalId(clsid) + "\\LocalServer32";
    const RegKeyPath places[] = {{Hive::CurrentUser, RegistryView::View64, "Software\\Classes\\" + key},
        {Hive::LocalMachine, RegistryView::View64, "SOFTWARE\\Classes\\" + key}};
    // The first place with a text value wins; a missing value or one of another type in the user's
    // classes falls through to the machine's.
    for (const RegKeyPath& place : places) {
        RegValue value;
        if (regQueryValue(place, "", value) == RegError::Success
            && (value.type == RegType::String || value.type == RegType::ExpandString))
            return regStringFromBytes(value.data);
    }
    return std::nullopt;
}

} // namespace

ComProxy::ComProxy(int socket, std::string path, std::uint32_t object, std::string iid)
    : m_socket(socket)
    , m_path(std::move(path))
    , m_object(object)
    , m_iid(std::move(iid))
{
}

// Closing the connection is also how the reference is given back: the server sees the end of the
// stream and releases the object.
ComProxy::~ComProxy()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

// The request names the method but no object or interface, because the server keeps both with the
// connection. The call blocks until the answer has arrived.
HResult ComProxy::call(std::uint32_t method, const ComArgs& in, ComArgs& out)
{
    std::vector<std::uint8_t> request{comwire::Call};
    ComArgs head;
    head.putUInt32(method);
    request.insert(request.end(), head.bytes().begin(), head.bytes().end());
    request.insert(request.end(), in.bytes().begin(), in.bytes().end());
    return exchange(m_socket, request, out);
}

HResult ComProxy::call(std::uint32_t method, const ComArgs& in)
{
    ComArgs out;
    return call(method, in, out);
}

// The new interface gets a connection and a reference of its own, so either proxy may be destroyed
// first.
HResult ComProxy::queryInterface(const std::string& iid, std::unique_ptr<ComProxy>& out)
{
    return connectFor(m_path, comwire::Bind, {}, m_object, iid, out);
}

// Tries a running server first, and only without one looks up the registered program, starts it
// and retries until the class answers, the program ends or the time is up.
HResult createInstance(const std::string& clsid, const std::string& iid, std::unique_ptr<ComProxy>& out)
{
    detail::setLastComError({});
    const std::string link = comwire::classLinkPath(clsid);
    // The address has room for 108 bytes, the last of them for the closing zero.
    if (link.size() > 107) {
        detail::setLastComError("the class socket " + link + " is longer than the 107 bytes a Unix socket may have");
        return hr::FilenameTooLong;
    }
    // A server that revoked its class object between our connect and the request answers "not
    // registered": that is no live server either.
    const auto noLiveServer = [](HResult result) {
        return result == hr::ObjectNotRunning || result == hr::Disconnected || result == hr::ClassNotRegistered;
    };
    const HResult live = connectFor(link, comwire::Create, comwire::canonicalId(clsid), 0, iid, out);
    // Anything else, success or a refusal such as a missing interface, comes from a live server
    // and is final; starting another would not change it.
    if (!noLiveServer(live))
        return live;

    const std::optional<std::string> command = localServerOf(clsid);
    if (!command) {
        detail::setLastComError("class " + comwire::canonicalId(clsid) + " is not registered");
        return hr::ClassNotRegistered;
    }
    const std::optional<std::string> program = toHostPath(programOf(*command));
    if (!program) {
        detail::setLastComError("LocalServer32 names no program on this machine: " + *command);
        return hr::ServerExecFailure;
    }
    // "-Embedding" is COM's customary switch for a server started on behalf of a client. The
    // server gets its own session, since it may outlive this process.
    ChildProcess server = ChildProcess::startOnItsOwn(ChildStart{*program, {"-Embedding"}});
    if (!server.started()) {
        detail::setLastComError("cannot start " + *program + ": " + std::strerror(server.startError()));
        return hr::ServerExecFailure;
    }
    // The steady clock keeps the bound at ten seconds even when the system time is set meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + kServerStartBound;
    while (std::chrono::steady_clock::now() < deadline) {
        const HResult result = connectFor(link, comwire::Create, comwire::canonicalId(clsid), 0, iid, out);
        if (!noLiveServer(result)) {
            // The server runs on after activation; detach leaves its reaping to a background
            // thread.
            server.detach();
            return result;
        }
        ChildOutcome outcome;
        // An ended server cannot register any more, so the rest of the time is not waited out.
        if (server.tryWait(outcome)) {
            detail::setLastComError(*program + " ended without registering the class");
            return hr::ServerExecFailure;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A server that is merely slow is not stopped; a later activation may find it registered.
    server.detach();
    detail::setLastComError(*program + " did not register the class in time");
    return hr::ServerExecFailure;
}

// Binds to an object that is already announced and never starts a server. An announcement whose
// process is gone leads to a failed connect, reported as not running like a missing one.
HResult getRunningObject(const std::string& clsid, std::unique_ptr<ComProxy>& out)
{
    comwire::Announcement announced;
    if (!comwire::readAnnouncement(comwire::runningObjectPath(clsid), announced))
        return hr::ObjectNotRunning;
    const HResult result = connectFor(announced.socketPath, comwire::Bind, {}, announced.object, announced.iid, out);
    return result == hr::Disconnected ? hr::ObjectNotRunning : result;
}

} // namespace zel::os
