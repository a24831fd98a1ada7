/*
 * Issues HTTP requests asynchronously and hands back their outcome: a POST ends in an
 * AsyncHttpResult on which a caller can block, a GET in a callback. Both first refuse an
 * unacceptable address, then take a token from the shared cancellation source and chain
 * continuations that turn a non-2xx status into an exception and finally into a failure. The
 * newest task is kept in m_last, so that cancelAndWait has something to wait for. The mutex of
 * Sender guards the source and that task; each AsyncHttpResult has its own.
 */
#include "Sender.h"

#include <cpprest/http_client.h>

namespace zel::trova {

using namespace web::http;

namespace {

bool isLoopbackHost(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

client::http_client_config clientConfig()
{
    client::http_client_config config;
    config.set_timeout(std::chrono::seconds(30));
    return config;
}

} // namespace

// The first outcome wins, and a timeout in waitFor counts as one. The lock is released before
// notifying, so the woken waiter does not run straight into a held mutex.
void AsyncHttpResult::deliver(bool success, std::string text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        m_success = success;
        m_text = std::move(text);
    }
    m_delivered.notify_all();
}

bool AsyncHttpResult::waitFor(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wake-ups and an outcome that came before the wait. On a
    // timeout m_done is set here, so a deliver that comes later returns early and cannot turn the
    // reported failure into a success.
    if (!m_delivered.wait_for(lock, limit, [this] { return m_done; })) {
        m_done = true;
        m_success = false;
        m_text = "Timeout expired";
    }
    return m_success;
}

bool isAcceptableAddress(const std::string& url)
{
    // Validation comes first because the web::uri constructor throws on a malformed address. The
    // default URL "nothing" has no scheme and fails at the next check.
    if (url.empty() || !web::uri::validate(url))
        return false;
    const web::uri address(url);
    if (address.scheme().empty() || address.host().empty())
        return false;
    const std::string scheme = address.scheme();
    return scheme == "https" || (scheme == "http" && isLoopbackHost(address.host()));
}

Sender& Sender::instance()
{
    static Sender* sender = new Sender; // requests may still complete while the process ends
    return *sender;
}

// A token stays tied to the source it was taken from. A request therefore still sees its own
// cancellation after setEnabled or cancelAndWait has put a new source in place.
pplx::cancellation_token Sender::token()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancellation.get_token();
}

void Sender::remember(pplx::task<void> request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last = std::move(request);
    m_hasLast = true;
}

void Sender::post(const std::string& url, const std::string& body, const std::shared_ptr<AsyncHttpResult>& result)
{
    // Nothing can ever answer a post that is never made: failing at once spares the worker, and
    // the shutdown that joins it, the whole upload wait.
    if (!isAcceptableAddress(url)) {
        result->deliver(false, "URL cannot be used");
        return;
    }
    std::weak_ptr<AsyncHttpResult> target = result;
    const pplx::cancellation_token cancel = token();
    try {
        client::http_client client(url, clientConfig());
        http_request request(methods::POST);
        request.set_body(body, "text/plain; charset=utf-8");
        auto exchange = client.request(request, cancel)
                            .then([](http_response response) {
                                // Integer division keeps the hundreds: 204 gives 2 and passes, 404
                                // gives 4 and throws. The next continuation picks the exception up
                                // in done.get().
                                if (response.status_code() / 100 != 2)
                                    throw std::runtime_error("HTTP status code not in 2xx range");
                                return response.extract_utf8string(true);
                            })
                            .then([target, cancel](pplx::task<std::string> done) {
                                std::string text;
                                bool success = false;
                                try {
                                    // This continuation takes the task rather than its value, so
                                    // it also runs after a failure or a cancellation, and get()
                                    // rethrows what went wrong. Nothing may escape from here
                                    // unobserved.
                                    text = done.get();
                                    success = true;
                                } catch (const std::exception& e) {
                                    text = e.what();
                                } catch (...) {
                                    text = "unknown error";
                                }
                                if (cancel.is_canceled())
                                    return; // a cancelled request reports nothing
                                if (auto waiting = target.lock())
                                    waiting->deliver(success, text);
                            });
        remember(exchange);
    } catch (const std::exception& e) {
        if (!cancel.is_canceled())
            result->deliver(false, e.what());
    }
}

void Sender::get(const std::string& url, std::function<void(bool, const std::string&)> done)
{
    if (!isAcceptableAddress(url)) {
        done(false, std::string());
        return;
    }
    const pplx::cancellation_token cancel = token();
    try {
        client::http_client client(url, clientConfig());
        auto exchange = client.request(methods::GET, cancel)
                            .then([](http_response response) {
                                if (response.status_code() / 100 != 2)
                                    throw std::runtime_error("HTTP status code not in 2xx range");
                                // Raw bytes are taken, so the body reaches the callback without
                                // any character set conversion.
                                return response.extract_vector();
                            })
                            .then([done, cancel](pplx::task<std::vector<unsigned char>> body) {
                                bool success = false;
                                std::string text;
                                try {
                                    const std::vector<unsigned char> bytes = body.get();
                                    text.assign(bytes.begin(), bytes.end());
                                    // Set last, so an exception from get() or from the copy leaves
                                    // it false. A body that arrived in spite of a cancellation is
                                    // still reported as a failure.
                                    success = !cancel.is_canceled();
                                } catch (...) {
                                }
                                done(success, text);
                            });
        remember(exchange);
    } catch (const std::exception&) {
        done(false, std::string());
    }
}

bool Sender::setEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_enabled == enabled)
        return false;
    m_enabled = enabled;
    // A cancelled source cannot be revived, so switching on needs a new one.
    if (enabled)
        m_cancellation = pplx::cancellation_token_source();
    else
        m_cancellation.cancel();
    return true;
}

void Sender::cancelAndWait()
{
    pplx::task<void> last;
    bool hasLast = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancellation.cancel();
        m_cancellation = pplx::cancellation_token_source();
        last = m_last;
        hasLast = m_hasLast;
    }
    // A default-constructed task cannot be waited on, hence the flag. The wait happens outside the
    // lock, because post and get need the mutex for token() and remember().
    if (!hasLast)
        return;
    try {
        last.wait();
    } catch (...) {
    }
}

} // namespace zel::trova
