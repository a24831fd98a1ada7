#pragma once

#include <pplx/pplxtasks.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zel::trova {

// The outcome of one upload. The worker owns it; the request's completion holds it weakly, so a
// completion after the worker gave up finds nothing.
class AsyncHttpResult {
public:
    void deliver(bool success, std::string text);
    // Until an outcome arrived (also one delivered before the wait) or the time is up; then
    // a failure "Timeout expired".
    bool waitFor(std::chrono::milliseconds limit);
    const std::string& text() const { return m_text; }

private:
    std::mutex m_mutex;
    std::condition_variable m_delivered;
    bool m_done = false;
    bool m_success = false;
    std::string m_text;
};

// Addresses the client sends to or asks: https, or plain http to this machine only.
bool isAcceptableAddress(const std::string& url);

// Issues the requests; one cancellation source covers every request in flight.
class Sender {
public:
    static Sender& instance();

    // Posts the body as "text/plain; charset=utf-8"; the outcome reaches `result` unless the
    // request is cancelled. An address that cannot be used is a failure at once.
    void post(const std::string& url, const std::string& body, const std::shared_ptr<AsyncHttpResult>& result);
    // Gets the address; `done` runs on a thread of the HTTP library with success and the body, or
    // at once with a failure when the address cannot be used. A cancelled request runs it with a failure.
    void get(const std::string& url, std::function<void(bool, const std::string&)> done);

    // Switches sending; switching off cancels what is in flight. Returns whether the flag changed.
    bool setEnabled(bool enabled);
    // Cancels what is in flight, takes a fresh cancellation source and waits for the request
    // issued last.
    void cancelAndWait();

private:
    Sender() = default;
    pplx::cancellation_token token();
    void remember(pplx::task<void> request);

    std::mutex m_mutex;
    bool m_enabled = true;
    pplx::cancellation_token_source m_cancellation;
    pplx::task<void> m_last;
    bool m_hasLast = false;
};

} // namespace zel::trova
