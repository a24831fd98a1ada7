#pragma once

#include "trova/Value.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zel::trova {

// The process-wide queue of events, already in JSON, oldest first, with the common properties and
// the cache file's settings. One mutex guards all of it.
class EventQueue {
public:
    static EventQueue& instance();

    void setStaticProperty(const std::string& name, Value value);
    void setDynamicProperty(const std::string& name, std::function<Value()> generator);
    // Adds the common properties the event lacks, converts it and appends it with "Was cached" 0.
    void enqueue(Event event);

    std::size_t size() const;
    // Up to `count` events from the front.
    std::vector<nlohmann::json> take(std::size_t count);
    // Behind every event queued meanwhile.
    void putBack(std::vector<nlohmann::json> events);

    void setCacheFile(const std::string& path, std::size_t limit, const std::string& sessionProperty);
    // Appends the cache file's valid events with "Was cached" 1; any fault ends the load silently.
    void loadCache();
    // Empties the queue into the cache file, newest `limit` events and no run kept in part.
    void saveCache();

private:
    EventQueue() = default;

    mutable std::mutex m_mutex;
    std::deque<nlohmann::json> m_events;
    // Kept in JSON as well, so that queueing an event only copies them.
    std::map<std::string, std::pair<Value, nlohmann::json>> m_static;
    std::map<std::string, std::function<Value()>> m_dynamic;
    std::string m_cachePath;
    std::size_t m_cacheLimit = 0;
    std::string m_sessionProperty;
};

// The cache's trimming rule, on its own for the tests: keeps the newest `limit` events, then drops
// the rest of the run of the newest dropped event (same non-zero integer session property).
std::vector<nlohmann::json> trimmedForCache(std::vector<nlohmann::json> events, std::size_t limit,
    const std::string& sessionProperty);

} // namespace zel::trova
