// The serving side of COM activation: one listening socket per process, the class objects, the
// running-object table's entries and the message loop that serves calls one at a time.
#include "oslayer/Com.h"

#include "ComWire.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace zel::os {

namespace {

// Shared by the reader thread and the tasks it queues. The reader uses just the socket; the other
// fields change in tasks that hold stateMutex.
struct Connection {
    int socket = -1;
    std::uint32_t object = 0; // 0 until Create or Bind
    // In canonical form; handed to invoke with every call on this connection.
    std::string iid;
    // Set once by drop, after which frames still in the queue are ignored.
    bool closed = false;
};

struct ObjectEntry {
    std::shared_ptr<ComObject> object;
    // One for each connection bound to the object and one for each running-object registration.
    int references = 0;
};

struct ClassEntry {
    // Canonical, as serve compares it with the canonical form of the requested id.
    std::string clsid;
    ComFactory factory;
};

struct RunningEntry {
    std::string clsid;
    std::uint32_t object = 0;
};

// Reader threads, one per connection, turn frames into tasks; the thread in the message loop runs
// them, so calls reach the objects one after another. queueMutex guards the queue and the quit
// request, stateMutex the tables. A task runs without queueMutex, so it may post or quit itself.
class Server {
public:
    static Server& instance()
    {
        static Server* server = new Server; // lives as long as the process; its threads may outlast main
        return *server;
    }

    // The loop's queue.
    std::mutex queueMutex;
    // Both runMessageLoop and pumpMessagesFor wait on this.
    std::condition_variable queueChanged;
    std::deque<std::function<void()>> tasks;
    bool quitPosted = false;
    int quitCode = 0;

    // Object references plus explicit module locks. Atomic, because it is read and changed without
    // stateMutex too.
    std::atomic<int> lockCount{0};

    // The tables, taken by the loop's tasks and by registrations from any thread; a call runs under
    // it too, and may register (a factory that announces its object).
    std::recursive_mutex stateMutex;
    std::map<std::uint32_t, ClassEntry> classes;
    std::map<std::uint32_t, RunningEntry> running;
    // Numbers class and running-object registrations from one counter, so the two kinds do not
    // share a cookie.
    std::uint32_t nextCookie = 1;

    std::map<std::uint32_t, ObjectEntry> objects;
    // The way back from an object to its number. Its entries come and go together with those of
    // `objects`.
    std::map<const ComObject*, std::uint32_t> objectIds;
    // Starts at 1, as 0 in a connection means that no object is bound.
    std::uint32_t nextObject = 1;

    // Empty until listening has succeeded.
    std::string socketPath;

    void post(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            tasks.push_back(std::move(task));
        }
        // Notified after the mutex is released, so a woken thread need not wait for it.
        queueChanged.notify_all();
    }

    // Starts listening once; the socket path, or empty with lastComError set.
    bool listen(std::string& error);

    // Gives the same object the same number while it is in the table. A new entry starts with no
    // reference, so the caller adds one, holding stateMutex throughout.
    std::uint32_t idOf(const std::shared_ptr<ComObject>& object)
    {
        const auto found = objectIds.find(object.get());
        if (found != objectIds.end())
            return found->second;
        const std::uint32_t id = nextObject++;
        objects[id] = ObjectEntry{object, 0};
        objectIds[object.get()] = id;
        return id;
    }

    void addReference(std::uint32_t id)
    {
        // The number must come from the table: operator[] would create an entry without an object
        // for an unknown one.
        ++objects[id].references;
        lockCount.fetch_add(1);
    }

    void release(std::uint32_t id)
    {
        const auto found = objects.find(id);
        if (found == objects.end())
            return;
        lockCount.fetch_sub(1);
        if (--found->second.references <= 0) {
            // Erased first, since the key is read from the entry that goes next. Were it left
            // behind, a new object at the same address would get the old number.
            objectIds.erase(found->second.object.get());
            objects.erase(found); // the last reference: the object may go now
        }
    }

    void serve(const std::shared_ptr<Connection>& connection, std::vector<std::uint8_t> frame);
    // May be called repeatedly; only the first call gives the reference back. The shutdown wakes a
    // reader blocked on the socket, and the reader's last task closes it. Closing here could hand
    // the descriptor's number to another file while the reader still uses it.
    void drop(const std::shared_ptr<Connection>& connection)
    {
        if (connection->closed)
            return;
        connection->closed = true;
        if (connection->object)
            release(connection->object);
        connection->object = 0;
        ::shutdown(connection->socket, SHUT_RDWR);
    }

private:
    Server() = default;
    void acceptLoop(int listener);
};

// Ids are compared in canonical form, so differences in spelling between client and object do not
// matter.
bool hasInterface(const ComObject& object, const std::string& iid)
{
    const std::string wanted = comwire::canonicalId(iid);
    for (const std::string& id : object.interfaceIds())
        if (comwire::canonicalId(id) == wanted)
            return true;
    return false;
}

// Sends the result code followed by the returned values, the layout that the client's exchange
// takes apart. A client that no longer takes the answer is dropped.
void reply(const std::shared_ptr<Connection>& connection, HResult result, const std::vector<std::uint8_t>& out = {})
{
    ComArgs answer;
    answer.putInt32(result);
    std::vector<std::uint8_t> bytes = answer.bytes();
    bytes.insert(bytes.end(), out.begin(), out.end());
    if (!comwire::writeFrame(connection->socket, bytes))
        Server::instance().drop(connection);
}

// A malformed request ends the connection, while a well-formed one that cannot be met gets an
// error code and leaves it open.
void Server::serve(const std::shared_ptr<Connection>& connection, std::vector<std::uint8_t> frame)
{
    std::lock_guard<std::recursive_mutex> lock(stateMutex);
    if (connection->closed)
        return;
    if (frame.empty())
        return drop(connection);
    const std::uint8_t op = frame[0];
    ComArgs in(std::vector<std::uint8_t>(frame.begin() + 1, frame.end()));
    if (op == comwire::Create || op == comwire::Bind) {
        if (connection->object)
            return drop(connection); // one object per connection
        std::shared_ptr<ComObject> object;
        std::string iid;
        if (op == comwire::Create) {
            std::string clsid;
            if (!in.getText(clsid) || !in.getText(iid))
                return drop(connection);
            ComFactory factory;
            // Runs on after a match, so the highest cookie wins: with the class registered under 3
            // and 7, the factory of 7 is used.
            for (const auto& [cookie, entry] : classes)
                if (entry.clsid == comwire::canonicalId(clsid))
                    factory = entry.factory;
            if (!factory)
                return reply(connection, hr::ClassNotRegistered);
            object = factory();
            if (!object)
                return reply(connection, hr::Fail);
        } else {
            std::uint32_t id = 0;
            if (!in.getUInt32(id) || !in.getText(iid))
                return drop(connection);
            const auto found = objects.find(id);
            if (found == objects.end())
                return reply(connection, hr::ObjectNotRunning);
            object = found->second.object;
        }
        // Checked before the object gets a number, so a fresh one that is refused enters no table
        // and goes when this pointer does.
        if (!hasInterface(*object, iid))
            return reply(connection, hr::NoInterface);
        // A factory may return the same object again; it then keeps its number and gains one more
        // reference.
        const std::uint32_t id = idOf(object);
        addReference(id);
        connection->object = id;
        connection->iid = comwire::canonicalId(iid);
        ComArgs out;
        out.putUInt32(id);
        return reply(connection, hr::Ok, out.bytes());
    }
    if (op == comwire::Call && connection->object) {
        std::uint32_t method = 0;
        if (!in.getUInt32(method))
            return drop(connection);
        // This copy keeps the object alive through invoke, even when the method pumps messages and
        // a nested task drops this connection.
        const std::shared_ptr<ComObject> object = objects[connection->object].object;
        ComArgs out;
        // No result means that the object did not accept the request; the connection ends instead
        // of being answered.
        const std::optional<HResult> result = object->invoke(connection->iid, method, in, out);
        if (!result)
            return drop(connection);
        return reply(connection, *result, out.bytes());
    }
    drop(connection);
}

bool Server::listen(std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(stateMutex);
    // Listening below the current system root; a process whose root changed (tests) listens anew.
    const std::string path = comwire::comFolder() + "/p" + std::to_string(::getpid());
    if (socketPath == path)
        return true;
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        error = "the socket path " + path + " is longer than the 107 bytes a Unix socket may have";
        return false;
    }
    address.sun_family = AF_UNIX;
    // The closing zero is copied too; the check above left room for it.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(path.c_str()); // a process of the same id that is gone left it
    // bind fails on a name that exists, even one nobody listens on, hence the unlink before it.
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        if (listener >= 0)
            ::close(listener);
        return false;
    }
    // Set only now, so after a failure the next registration tries again.
    socketPath = path;
    std::thread(&Server::acceptLoop, this, listener).detach();
    return true;
}

void Server::acceptLoop(int listener)
{
    for (;;) {
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            // An aborted connection concerns that one client, and an interrupted call none, so
            // accepting goes on.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        std::thread([this, connection] {
            std::vector<std::uint8_t> frame;
            // The task takes a copy of the frame, because the next read reuses the buffer while
            // the task may still be queued.
            while (comwire::readFrame(connection->socket, frame))
                post([this, connection, frame] { serve(connection, frame); });
            // Garbage, an oversized frame or the end of the stream: the connection's references go.
            post([this, connection] {
                // Queued behind this connection's frames, so those come first. The reader has
                // finished by now, and nothing reads from the socket when it is closed.
                std::lock_guard<std::recursive_mutex> lock(stateMutex);
                drop(connection);
                ::close(connection->socket);
            });
        }).detach();
    }
}

// Replaces `path` by a symbolic link to `target`, atomically.
bool linkAtomically(const std::string& target, const std::string& path)
{
    // symlink does not replace an existing name but rename does, in one step: a client finds the
    // old link or the new one, never none. The process id keeps two registering processes from
    // sharing the temporary name.
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    return ::symlink(target.c_str(), temporary.c_str()) == 0 && ::rename(temporary.c_str(), path.c_str()) == 0;
}

// Removes `path` when it is a link to `target` (this process's own registration).
void unlinkIfOurs(const std::string& path, const std::string& target)
{
    char buffer[256];
    // readlink writes no closing zero, so the text is built from the returned length.
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (length > 0 && std::string(buffer, static_cast<std::size_t>(length)) == target)
        ::unlink(path.c_str());
}

} // namespace

namespace detail {
void setLastComError(std::string text);
}

// Listens first and links second, so the link leads to a socket that accepts connections.
HResult registerClassObject(const std::string& clsid, ComFactory factory, std::uint32_t& cookie)
{
    Server& server = Server::instance();
    std::string error;
    const std::string link = comwire::classLinkPath(clsid);
    if (link.size() > 107) {
        detail::setLastComError("the class socket " + link + " is longer than the 107 bytes a Unix socket may have");
        return hr::FilenameTooLong;
    }
    if (!server.listen(error)) {
        detail::setLastComError(error);
        return hr::Fail;
    }
    if (!linkAtomically(server.socketPath, link)) {
        detail::setLastComError("cannot link " + link + ": " + std::strerror(errno));
        return hr::Fail;
    }
    // A request served between the link and this entry is answered "not registered", which
    // createInstance treats as no live server yet and tries again.
    std::lock_guard<std::recursive_mutex> lock(server.stateMutex);
    cookie = server.nextCookie++;
    server.classes[cookie] = ClassEntry{comwire::canonicalId(clsid), std::move(factory)};
    return hr::Ok;
}

HResult revokeClassObject(std::uint32_t cookie)
{
    Server& server = Server::instance();
    std::lock_guard<std::recursive_mutex> lock(server.stateMutex);
    const auto found = server.classes.find(cookie);
    if (found == server.classes.end())
        return hr::InvalidArg;
    // Another process may have registered the class since and own the link now. Objects already
    // created stay until their references go.
    unlinkIfOurs(comwire::classLinkPath(found->second.clsid), server.socketPath);
    server.classes.erase(found);
    return hr::Ok;
}

HResult registerRunningObject(const std::string& clsid, std::shared_ptr<ComObject> object, const std::string& iid,
    std::uint32_t& cookie)
{
    Server& server = Server::instance();
    std::string error;
    // The object must offer the announced interface, because a lookup binds with exactly that one.
    if (!object || !hasInterface(*object, iid))
        return hr::InvalidArg;
    if (!server.listen(error)) {
        detail::setLastComError(error);
        return hr::Fail;
    }
    std::lock_guard<std::recursive_mutex> lock(server.stateMutex);
    const std::uint32_t id = server.idOf(object);
    // The announcement names this process's socket and the object; a lookup binds to it.
    if (!comwire::writeAnnouncement(comwire::runningObjectPath(clsid),
            {server.socketPath, id, comwire::canonicalId(iid)})) {
        detail::setLastComError("cannot announce the running object in " + comwire::runningObjectPath(clsid));
        return hr::Fail;
    }
    // This counts as a module lock as well, so moduleLockCount stays above zero while the object
    // is announced.
    server.addReference(id); // the table holds the object as a client would
    cookie = server.nextCookie++;
    server.running[cookie] = RunningEntry{comwire::canonicalId(clsid), id};
    return hr::Ok;
}

HResult revokeRunningObject(std::uint32_t cookie)
{
    Server& server = Server::instance();
    std::lock_guard<std::recursive_mutex> lock(server.stateMutex);
    const auto found = server.running.find(cookie);
    if (found == server.running.end())
        return hr::InvalidArg;
    const std::string path = comwire::runningObjectPath(found->second.clsid);
    comwire::Announcement announced;
    if (comwire::readAnnouncement(path, announced) && announced.socketPath == server.socketPath
        && announced.object == found->second.object)
        ::unlink(path.c_str()); // only our own; another process may have announced itself since
    // Copied before the entry is erased, which invalidates `found`.
    const std::uint32_t object = found->second.object;
    server.running.erase(found);
    // Clients still bound hold references of their own; without any, the object goes here.
    server.release(object);
    return hr::Ok;
}

int runMessageLoop()
{
    Server& server = Server::instance();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(server.queueMutex);
            server.queueChanged.wait(lock, [&] { return !server.tasks.empty() || server.quitPosted; });
            // A quit takes effect once the queue is empty, so tasks posted before it are still
            // served. The flag is cleared so that the loop can be run again.
            if (server.tasks.empty()) {
                server.quitPosted = false;
                return server.quitCode;
            }
            task = std::move(server.tasks.front());
            server.tasks.pop_front();
        }
        task();
    }
}

// May be called from any thread, including from a task. When called twice before the loop ends,
// the later code counts.
void postQuitMessage(int code)
{
    Server& server = Server::instance();
    {
        std::lock_guard<std::mutex> lock(server.queueMutex);
        server.quitPosted = true;
        server.quitCode = code;
    }
    server.queueChanged.notify_all();
}

// Serves tasks on the calling thread until the time is up. A posted quit is not consumed here and
// waits for runMessageLoop.
void pumpMessagesFor(std::chrono::milliseconds duration)
{
    Server& server = Server::instance();
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(server.queueMutex);
            // The wait looks at the queue even when the deadline has passed, so a duration of zero
            // still serves what is queued.
            if (!server.queueChanged.wait_until(lock, deadline, [&] { return !server.tasks.empty(); }))
                return;
            task = std::move(server.tasks.front());
            server.tasks.pop_front();
        }
        task();
    }
}

int moduleLockCount() { return Server::instance().lockCount.load(); }
// Raises the same count as object references do; each call needs its unlockModule, or the count
// does not return to zero.
void lockModule() { Server::instance().lockCount.fetch_add(1); }
void unlockModule() { Server::instance().lockCount.fetch_sub(1); }

} // namespace zel::os
