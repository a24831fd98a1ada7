/*
 * Collects usage events as JSON in one deque and carries them from one run to the next through a
 * cache file. enqueue merges the common properties into an event and appends it; take moves events
 * out at the front and putBack returns them at the end. loadCache and saveCache work on the file
 * named by setCacheFile, so that call has to come first, otherwise both return at once. The mutex
 * guards all members, but file access happens outside it, so queueing does not wait for the disk.
 */
#include "EventQueue.h"

#include <oslayer/FileHandle.h>
#include <oslayer/PrivateFolder.h>

#include <cstdint>

namespace zel::trova {

namespace {

// A cache larger than this was not written by us; reading it would only cost memory.
constexpr std::int64_t kLargestCacheFile = 16ll * 1024 * 1024;

// Checks what later code relies on: sessionOf and loadCache index "properties" without looking,
// which needs an object there.
bool isValidEvent(const nlohmann::json& element)
{
    if (!element.is_object())
        return false;
    const auto name = element.find("event");
    const auto properties = element.find("properties");
    return name != element.end() && name->is_string() && !name->get_ref<const std::string&>().empty()
        && properties != element.end() && properties->is_object();
}

bool readFile(const std::string& path, std::string& content)
{
    zel::os::FileHandle file;
    if (!file.open(path, zel::os::FileHandle::Access::Read))
        return false;
    const std::int64_t size = file.size();
    if (size < 0 || size > kLargestCacheFile)
        return false;
    content.resize(static_cast<std::size_t>(size));
    // A short read counts as failure, so a partly read cache is not parsed.
    return file.read(content.data(), content.size()) == content.size();
}

// Returns 0 for a missing or non-integer property, which trimmedForCache takes as "belongs to no
// run".
std::int64_t sessionOf(const nlohmann::json& event, const std::string& property)
{
    const nlohmann::json& properties = event["properties"];
    const auto found = properties.find(property);
    if (found == properties.end() || !found->is_number_integer())
        return 0;
    // Values above the signed range wrap to negative ones, but distinct values stay distinct, and
    // sessions are only compared for equality.
    return found->is_number_unsigned() ? static_cast<std::int64_t>(found->get<std::uint64_t>())
                                       : found->get<std::int64_t>();
}

} // namespace

EventQueue& EventQueue::instance()
{
    static EventQueue* queue = new EventQueue; // never destroyed: events may be queued until the end
    return *queue;
}

void EventQueue::setStaticProperty(const std::string& name, Value value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dynamic.erase(name);
    // Converted before the value is moved from on the next line.
    nlohmann::json json = value.toJson();
    m_static[name] = {std::move(value), std::move(json)};
}

void EventQueue::setDynamicProperty(const std::string& name, std::function<Value()> generator)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_static.erase(name);
    m_dynamic[name] = std::move(generator);
}

void EventQueue::enqueue(Event event)
{
    // The event's own properties are converted first; common ones are added only where it has none.
    nlohmann::json json = event.value().toJson();
    // Refers into json, so the changes below land in the event that is pushed at the end.
    nlohmann::json& properties = json["properties"];
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both maps are ordered by name: one walk through the event's properties merges them.
    nlohmann::json::object_t& object = properties.get_ref<nlohmann::json::object_t&>();
    auto at = object.begin();
    // With own properties A and C and common ones B and C, B is inserted before C; then C matches
    // and the event's own value stays.
    for (const auto& [name, value] : m_static) {
        while (at != object.end() && at->first < name)
            ++at;
        if (at == object.end() || at->first != name)
            at = object.emplace_hint(at, name, value.second);
        ++at;
    }
    for (const auto& [name, generator] : m_dynamic) {
        // Runs with m_mutex held: a generator that calls back into this queue would deadlock, as
        // the mutex is not recursive.
        if (object.find(name) == object.end())
            object.emplace(name, generator().toJson());
    }
    // Set after the merge, so it replaces a property of that name from the event or the common
    // ones.
    properties["Was cached"] = std::uint64_t(0);
    m_events.push_back(std::move(json));
}

std::size_t EventQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events.size();
}

// Events taken are no longer in the queue: unless the caller puts them back, saveCache does not
// see them.
std::vector<nlohmann::json> EventQueue::take(std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t n = std::min(count, m_events.size());
    std::vector<nlohmann::json> taken(std::make_move_iterator(m_events.begin()),
        std::make_move_iterator(m_events.begin() + n));
    m_events.erase(m_events.begin(), m_events.begin() + n);
    return taken;
}

void EventQueue::putBack(std::vector<nlohmann::json> events)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& event : events)
        m_events.push_back(std::move(event));
}

void EventQueue::setCacheFile(const std::string& path, std::size_t limit, const std::string& sessionProperty)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cachePath = path;
    m_cacheLimit = limit;
    m_sessionProperty = sessionProperty;
}

void EventQueue::loadCache()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cachePath.empty() || m_cacheLimit == 0)
            return;
        path = m_cachePath;
    }
    std::string content;
    if (!readFile(path, content))
        return;
    // Parsing without exceptions gives a discarded value for broken text, which the array check
    // turns away.
    nlohmann::json cached = nlohmann::json::parse(content, nullptr, false);
    if (!cached.is_array())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& element : cached) {
        if (!isValidEvent(element))
            continue;
        element["properties"]["Was cached"] = std::uint64_t(1);
        m_events.push_back(std::move(element));
    }
}

std::vector<nlohmann::json> trimmedForCache(std::vector<nlohmann::json> events, std::size_t limit,
    const std::string& sessionProperty)
{
    if (events.size() <= limit)
        return events;
    // At least 1 here, since there are more events than the limit, so first - 1 is a valid index.
    std::size_t first = events.size() - limit;
    const std::int64_t session = sessionOf(events[first - 1], sessionProperty);
    if (session != 0) {
        // With limit 3 and sessions 7, 7, 8, 8, 8, 9, first starts at 3 and the newest dropped
        // event has session 8. The loop moves first to 5, and only the event of session 9 is kept.
        while (first < events.size() && sessionOf(events[first], sessionProperty) == session)
            ++first;
    }
    return std::vector<nlohmann::json>(std::make_move_iterator(events.begin() + first),
        std::make_move_iterator(events.end()));
}

void EventQueue::saveCache()
{
    std::vector<nlohmann::json> events;
    std::string path;
    std::size_t limit = 0;
    std::string sessionProperty;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cachePath.empty() || m_cacheLimit == 0)
            return;
        // Events and settings leave under one lock, so an event queued from now on stays in the
        // queue and is not part of this file.
        events.assign(std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
        m_events.clear();
        path = m_cachePath;
        limit = m_cacheLimit;
        sessionProperty = m_sessionProperty;
    }
    if (path.front() != '/')
        return; // not a valid file name: nothing is written
    nlohmann::json array = nlohmann::json::array();
    for (auto& event : trimmedForCache(std::move(events), limit, sessionProperty))
        array.push_back(std::move(event));
    // Invalid UTF-8 in a text is replaced; the default handler would throw and the whole cache
    // would be lost.
    zel::os::writePrivateFile(path, array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace zel::trova
