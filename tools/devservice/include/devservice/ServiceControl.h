#pragma once

#include "devservice/Reply.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zel::devservice {

/// The per-endpoint knobs and records of the service: call counts, the last request seen,
/// reply delays and canned replies that replace the real answer. Thread-safe.
class ServiceControl
{
public:
    /// Counts the call and records the request; returns the delay and the canned reply to use.
    std::pair<std::chrono::milliseconds, std::optional<Reply>> enter(const std::string& endpoint,
                                                                     const RecordedRequest& request);

    int callCount(const std::string& endpoint) const;
    void resetCallCounts();
    std::optional<RecordedRequest> lastRequest(const std::string& endpoint) const;
    void delayReplies(const std::string& endpoint, std::chrono::milliseconds delay);
    void setCannedReply(const std::string& endpoint, const Reply& reply);
    void clearCannedReply(const std::string& endpoint);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    std::map<std::string, RecordedRequest> m_lastRequests;
    std::map<std::string, std::chrono::milliseconds> m_delays;
    std::map<std::string, Reply> m_canned;
};

} // namespace zel::devservice
