/*
 * Forwards each public client call to the Impl behind m_impl, which builds the request and handles
 * its reply. Calls returning a Task only start their work, and the result or failure is read from
 * the Task; isDaemonInstalled() answers directly on the caller's thread.
 */
#include "ploom/Application.h"

#include "ploom/ApplicationImpl.h"
#include "ploom/Path.h"

namespace ploom {

namespace {
const char* const kDaemonEndpoint = "tcp://127.0.0.1:5146";
} // namespace

// The program's path is passed as a function, not a value, so a missing install file does not fail
// construction and a later installation is noticed.
Application::Application()
    : m_impl(std::make_unique<Impl>(kDaemonEndpoint, [] { return path::daemonExecutable(); }))
{
}

Application::Application(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl)) {}

// Defaulted here, where ApplicationImpl.h is included, because unique_ptr needs the complete Impl
// to delete it.
Application::~Application() = default;

Task<void> Application::getLoginUiCommand() { return m_impl->getLoginUiCommand(); }
Task<bool> Application::pingDaemon() { return m_impl->pingDaemon(); }
Task<bool> Application::pingClavoraApi() { return m_impl->pingClavoraApi(); }
bool Application::isDaemonInstalled() { return m_impl->isDaemonInstalled(); }
Task<bool> Application::isLoggedIn() { return m_impl->isLoggedIn(); }
Task<void> Application::login(const Credentials& credentials) { return m_impl->login(credentials); }
Task<void> Application::logout() { return m_impl->logout(); }
Task<SoundSearchResponse> Application::soundSearch(const SoundSearchRequest& request) { return m_impl->soundSearch(request); }
Task<std::string> Application::getDownloadPath() { return m_impl->getDownloadPath(); }
Task<std::string> Application::soundDownloadUrl(std::uint64_t id) { return m_impl->soundDownloadUrl(id); }
Task<std::string> Application::downloadProductInfoXml() { return m_impl->downloadProductInfoXml(); }
Task<std::vector<std::string>> Application::syncEvents(const SyncEventsRequest& request) { return m_impl->syncEvents(request); }
Task<std::string> Application::syncApplication(const SyncApplicationRequest& request) { return m_impl->syncApplication(request); }

} // namespace ploom
