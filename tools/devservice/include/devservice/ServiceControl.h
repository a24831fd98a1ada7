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
class ServiceControl {
public:
    /// Counts the call and records the request; returns the delay and the canned reply to use.
    std::pair<std::chrono::milliseconds, std::optional<Reply>> enter(const std::string& endpoint,
        const RecordedRequest& request);

    int callCount(const std::string& endpoint) const;
    void resetCallCounts();
    std::optional<RecordedRequest> lastRequest(const std::string& endpoint) const;
    void delayReplies(const std::string& endpoint, std::chrono::milliseconds delay);
    /// Holds the endpoint's replies back until it has been called `calls` times in all, or until
    /// `atMost` has passed: a test can then be sure every request of a burst arrived first.
    void holdRepliesUntilCalled(const std::string& endpoint, int calls, std::chrono::milliseconds atMost);
    /// Whether a reply of the endpoint is still held back.
    bool repliesHeld(const std::string& endpoint) const;
    void setCannedReply(const std::string& endpoint, const Reply& reply);
    void clearCannedReply(const std::string& endpoint);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    std::map<std::string, RecordedRequest> m_lastRequests;
    std::map<std::string, std::chrono::milliseconds> m_delays;
    std::map<std::string, Reply> m_canned;
    struct Hold {
        int calls;
        std::chrono::steady_clock::time_point until;
    };
    std::map<std::string, Hold> m_holds;
};

} // namespace zel::devservice
