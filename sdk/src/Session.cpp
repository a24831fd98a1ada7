/*
 * Holds a token pair in a shared, mutex-guarded state, so copies of a Session see the same tokens.
 * beginRefresh claims the refresh and setTokens ends it; in between, accessToken blocks and
 * accessTokenAsync hands out a pending task.
 */
#include "sdk/Session.h"

namespace zel::cloud::sdk {

Session::Session()
    : m_impl(std::make_shared<Impl>())
{
}

Session::Session(const Session& other)
    : m_impl(other.impl())
{
}

Session& Session::operator=(const Session& other)
{
    // The pointer is replaced atomically, and a call already running keeps the old state alive
    // through its own copy.
    if (this != &other)
        std::atomic_store(&m_impl, other.impl());
    return *this;
}

std::shared_ptr<Session::Impl> Session::impl() const
{
    return std::atomic_load(&m_impl);
}

std::string Session::accessToken() const
{
    auto state = impl();
    std::unique_lock<std::mutex> lock(state->mutex);
    state->tokensChanged.wait(lock, [&] { return !state->refreshing; });
    return state->access;
}

pplx::task<std::string> Session::accessTokenAsync() const
{
    auto state = impl();
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->refreshing)
        return pplx::task_from_result(state->access);
    pplx::task_completion_event<std::string> waiter;
    state->asyncWaiters.push_back(waiter);
    return pplx::create_task(waiter);
}

std::string Session::refreshToken() const
{
    auto state = impl();
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->refresh;
}

// The caller that gets true must finish with setTokens, or the waiting readers hang.
bool Session::beginRefresh()
{
    auto state = impl();
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->refreshing)
        return false;
    state->refreshing = true;
    return true;
}

void Session::setTokens(const std::string& access, const std::string& refresh)
{
    auto state = impl();
    std::vector<pplx::task_completion_event<std::string>> waiters;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->access = access;
        state->refresh = refresh;
        state->refreshing = false;
        waiters.swap(state->asyncWaiters);
    }
    // Signalled after unlocking, since a continuation may call back into this session and take the
    // mutex.
    state->tokensChanged.notify_all();
    for (auto& waiter : waiters)
        waiter.set(access);
}

} // namespace zel::cloud::sdk
