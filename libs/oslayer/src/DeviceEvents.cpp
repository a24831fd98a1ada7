/*
 * Collects device arrivals and removals for each receiver from two sources: events posted by this
 * process, and one-letter folders that appear or vanish under the system root's mounts folder. An
 * eventfd signals the first and inotify the second, and one epoll descriptor joins them so that a
 * caller waits on a single handle. When it becomes readable, takeEvents drains both sources. A
 * process-wide list of receivers, under its own mutex, lets a broadcast reach those alive.
 */
#include "oslayer/DeviceEvents.h"

#include "oslayer/SystemRoot.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace zel::os {

namespace {

// The list holds plain pointers and owns nothing; the constructor adds a receiver and the
// destructor takes it out.
struct Receivers {
    std::mutex mutex;
    std::vector<DeviceNotificationReceiver*> list;
};

// Never destroyed: a receiver held by a static of another file (the library's notification
// window) unregisters during exit, and the order in which files' statics go is not defined.
Receivers& receivers()
{
    static Receivers* const all = new Receivers;
    return *all;
}

void addWatched(int poll, int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(poll, EPOLL_CTL_ADD, fd, &event);
}

} // namespace

DeviceNotificationReceiver::DeviceNotificationReceiver()
{
    m_poll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const std::string mounts = systemRoot() + "/mounts";
    makeHostFolders(mounts);
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0
        && ::inotify_add_watch(m_watch, mounts.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR)
            < 0) {
        ::close(m_watch);
        // Without a watch, posted events still arrive, but isValid() answers false.
        m_watch = -1;
    }
    if (m_poll >= 0 && m_wake >= 0)
        addWatched(m_poll, m_wake);
    if (m_poll >= 0 && m_watch >= 0)
        addWatched(m_poll, m_watch);
    // Registered last, so a broadcast from another thread never meets a receiver whose descriptors
    // are not yet set.
    Receivers& all = receivers();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.list.push_back(this);
}

DeviceNotificationReceiver::~DeviceNotificationReceiver()
{
    {
        // Leaves the list before the descriptors are closed; otherwise a broadcast could write to
        // a closed or reused number.
        Receivers& all = receivers();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.list.erase(std::remove(all.list.begin(), all.list.end(), this), all.list.end());
    }
    for (int fd : {m_watch, m_wake, m_poll})
        if (fd >= 0)
            ::close(fd);
}

bool DeviceNotificationReceiver::isValid() const { return m_poll >= 0 && m_wake >= 0 && m_watch >= 0; }

// For waiting only: the receiver keeps ownership and closes it. It stays readable until
// takeEvents() has drained the sources.
int DeviceNotificationReceiver::waitHandle() const { return m_poll; }

void DeviceNotificationReceiver::post(const DeviceEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(event);
    }
    // The event is queued before the wake, so a woken reader finds it. A write can fail on a full
    // counter, but then the handle is readable anyway.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

std::vector<DeviceEvent> DeviceNotificationReceiver::takeEvents()
{
    // The counter is reset before the queue is emptied. An event posted in between costs at most
    // one empty wake-up; in the reverse order its wake-up could be lost.
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(m_wake, &count, sizeof count);
    std::vector<DeviceEvent> out;
    readWatch(out);
    std::lock_guard<std::mutex> lock(m_mutex);
    out.insert(out.end(), m_queue.begin(), m_queue.end());
    m_queue.clear();
    return out;
}

void DeviceNotificationReceiver::readWatch(std::vector<DeviceEvent>& out)
{
    if (m_watch < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(m_watch, buffer, sizeof buffer);
        // The descriptor does not block, so the loop ends with an error once no changes are left.
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* change = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Records vary in length, as the name follows the fixed part. The step comes before
            // the checks so that continue moves on to the next record.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + change->len);
            // Only a folder named by one letter is a mounted image (as the drive table reads it).
            if (!(change->mask & IN_ISDIR) || change->len == 0 || change->name[0] == '\0' || change->name[1] != '\0')
                continue;
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(change->name[0])));
            if (letter < 'A' || letter > 'Z')
                continue;
            DeviceEvent event;
            // A rename from "d" to "e" within the folder arrives as two changes: removal of D,
            // then arrival of E.
            event.event = (change->mask & (IN_CREATE | IN_MOVED_TO)) ? DeviceEventCode::Arrival
                                                                     : DeviceEventCode::RemoveComplete;
            event.deviceType = DeviceKind::Volume;
            // Bit 0 stands for A, so a folder "d" gives 1 << 3 = 8.
            event.unitMask = 1u << (letter - 'A');
            out.push_back(event);
        }
    }
}

void broadcastDeviceEvent(const DeviceEvent& event)
{
    Receivers& all = receivers();
    // Held during the posts so that no receiver can be destroyed midway. The lock order is this
    // mutex first, then the receiver's own.
    std::lock_guard<std::mutex> lock(all.mutex);
    for (DeviceNotificationReceiver* receiver : all.list)
        receiver->post(event);
}

} // namespace zel::os
