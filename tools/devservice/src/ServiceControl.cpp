/*
 * Keeps, under one mutex, what was set for each endpoint and what was recorded about its requests,
 * in maps keyed by endpoint name. enter records a request and returns copies of the settings that
 * apply, so the caller can wait or reply without holding the lock. Holds work through the counts:
 * repliesHeld compares the number that enter raises with the number asked for.
 */
#include "devservice/ServiceControl.h"

namespace zel::devservice {

std::pair<std::chrono::milliseconds, std::optional<Reply>> ServiceControl::enter(const std::string& endpoint,
    const RecordedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An endpoint not seen before starts at zero, so its first request makes the count 1.
    ++m_counts[endpoint];
    m_lastRequests[endpoint] = request;
    std::chrono::milliseconds delay{0};
    if (auto found = m_delays.find(endpoint); found != m_delays.end())
        delay = found->second;
    std::optional<Reply> canned;
    if (auto found = m_canned.find(endpoint); found != m_canned.end())
        canned = found->second;
    return {delay, canned};
}

int ServiceControl::callCount(const std::string& endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_counts.find(endpoint);
    return found == m_counts.end() ? 0 : found->second;
}

void ServiceControl::resetCallCounts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Last requests, delays, canned replies and holds stay. A hold that has not run out is
    // measured against the new count from zero.
    m_counts.clear();
}

std::optional<RecordedRequest> ServiceControl::lastRequest(const std::string& endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_lastRequests.find(endpoint);
    if (found == m_lastRequests.end())
        return std::nullopt;
    return found->second;
}

void ServiceControl::delayReplies(const std::string& endpoint, std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delays[endpoint] = delay;
}

void ServiceControl::holdRepliesUntilCalled(const std::string& endpoint, int calls,
    std::chrono::milliseconds atMost)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The deadline is fixed here, on a clock that wall-time changes do not move. The calls are
    // those since the last reset, not since this line: with 3 asked for and 2 already counted, one
    // more request releases the replies.
    m_holds[endpoint] = Hold{calls, std::chrono::steady_clock::now() + atMost};
}

bool ServiceControl::repliesHeld(const std::string& endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto hold = m_holds.find(endpoint);
    if (hold == m_holds.end())
        return false;
    auto count = m_counts.find(endpoint);
    const int calls = count == m_counts.end() ? 0 : count->second;
    // Does not wait, so a waiting caller has to ask again. A hold past its deadline stays in the
    // map and answers false from then on.
    return calls < hold->second.calls && std::chrono::steady_clock::now() < hold->second.until;
}

void ServiceControl::setCannedReply(const std::string& endpoint, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_canned[endpoint] = reply;
}

void ServiceControl::clearCannedReply(const std::string& endpoint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_canned.erase(endpoint);
}

} // namespace zel::devservice
