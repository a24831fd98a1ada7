#pragma once

#include "ploom/IApplication.h"

#include <functional>
#include <memory>
#include <string>

namespace ploom {

// The toolkit daemon client on the daemon's endpoint "tcp://127.0.0.1:5146". Owns a ZeroMQ
// context and a router thread for its lifetime; the daemon need not run. Construction throws
// zmq::error_t when the context, a router socket or a bind fails. The owner destroys it only when
// no request is in flight; destruction returns promptly, also when no daemon was ever reachable.
class Application : public IApplication {
public:
    class Impl;

    Application();
    explicit Application(std::unique_ptr<Impl> impl);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Task<void> getLoginUiCommand() override;
    Task<bool> pingDaemon() override;
    Task<bool> pingClavoraApi() override;
    bool isDaemonInstalled() override;
    Task<bool> isLoggedIn() override;
    Task<void> login(const Credentials& credentials) override;
    Task<void> logout() override;
    Task<SoundSearchResponse> soundSearch(const SoundSearchRequest& request) override;
    Task<std::string> getDownloadPath() override;
    Task<std::string> soundDownloadUrl(std::uint64_t id) override;
    Task<std::string> downloadProductInfoXml() override;
    Task<std::vector<std::string>> syncEvents(const SyncEventsRequest& request) override;
    Task<std::string> syncApplication(const SyncApplicationRequest& request) override;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace ploom
