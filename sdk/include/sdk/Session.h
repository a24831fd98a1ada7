#pragma once

#include <pplx/pplxtasks.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::cloud::sdk {

/// The signed-in user's access and refresh tokens. A handle: copies share one Impl, so a token
/// change made through one copy is seen through all. Copying and assigning handles are atomic with
/// respect to each other, because the facade replaces its session while running tasks read it.
class Session {
public:
    struct Impl {
        std::mutex mutex;
        std::condition_variable tokensChanged;
        std::string access;
        std::string refresh;
        bool refreshing = false;
        /// Asynchronous readers waiting for the running refresh; released by setTokens.
        std::vector<pplx::task_completion_event<std::string>> asyncWaiters;
    };

    /// Signed out: both tokens empty, no refresh running.
    Session();
    Session(const Session& other);
    Session& operator=(const Session& other);

    /// The current access token; blocks while a refresh runs.
    std::string accessToken() const;
    /// The same without blocking a thread: the task completes once no refresh runs. The request
    /// chain uses it so that waiting requests never hold a thread of the task runtime.
    pplx::task<std::string> accessTokenAsync() const;
    /// The current refresh token; never blocks.
    std::string refreshToken() const;
    /// Claims the refresh: true when no refresh was running (the caller now owns it).
    bool beginRefresh();
    /// Stores both tokens, ends a running refresh and wakes every waiter.
    void setTokens(const std::string& access, const std::string& refresh);

private:
    std::shared_ptr<Impl> impl() const;

    std::shared_ptr<Impl> m_impl;
};

} // namespace zel::cloud::sdk
