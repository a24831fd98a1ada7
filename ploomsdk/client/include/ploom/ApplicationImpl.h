#pragma once

#include "ploom/Application.h"
#include "ploom/LaunchApplication.h"
#include "ploom/TaskPool.h"
#include "ploom/messenger/ZMQMessageRouter.h"
#include "ploom/messenger/ZMQMessenger.h"

#include <functional>
#include <memory>
#include <string>

namespace ploom {

// The client on a given daemon endpoint with a given source of the daemon's program path (a
// callable that returns it or throws). Tests build it on a loopback port of their own.
class Application::Impl {
public:
    using PathProvider = std::function<std::string()>;

    // How long an operation waits for its reply, and once more after the daemon was started.
    static constexpr int kShortTimeoutMs = 1000;
    static constexpr int kLongTimeoutMs = 10000;
    static constexpr int kRetryTimeoutMs = 10000;

    Impl(const std::string& endpoint, PathProvider pathProvider);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Task<void> getLoginUiCommand();
    Task<bool> pingDaemon();
    Task<bool> pingClavoraApi();
    bool isDaemonInstalled();
    Task<bool> isLoggedIn();
    Task<void> login(const Credentials& credentials);
    Task<void> logout();
    Task<SoundSearchResponse> soundSearch(const SoundSearchRequest& request);
    Task<std::string> getDownloadPath();
    Task<std::string> soundDownloadUrl(std::uint64_t id);
    Task<std::string> downloadProductInfoXml();
    Task<std::vector<std::string>> syncEvents(const SyncEventsRequest& request);
    Task<std::string> syncApplication(const SyncApplicationRequest& request);

private:
    template <typename T, typename Work>
    Task<T> start(std::uint64_t taskId, Work work);
    template <typename T, typename Convert>
    Task<T> request(PloomMessage message, int timeoutMs, PloomMessage::MessageTypeCase expected, Convert convert);
    messenger::TimeoutAction timeoutAction();
    void openLoginCommand(const std::string& command);

    zmq::context_t m_context;
    messenger::ConnectionFactory m_connectionFactory;
    messenger::ZMQMessageRouter m_router;
    std::unique_ptr<utils::ILaunchApplication> m_launcher;
    PathProvider m_pathProvider;
    // Last, so that it goes first: its workers use everything above.
    TaskPool m_pool;
};

} // namespace ploom
