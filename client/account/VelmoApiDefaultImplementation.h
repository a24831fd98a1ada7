#pragma once

#include "ConnectionConfiguration.h"
#include "TaskRegistry.h"
#include "VelmoApiImpl.h"

#include "sdk/Client.h"
#include "sdk/RealtimeNotificationHandle.h"
#include "sdk/Session.h"

#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace zel::cloud::client {

class Configuration;
class VelmoApi;

// The facade's implementation over the service client: every request runs on its own thread
// pool, waits there for its task and emits its outcome on the owning VelmoApi. Keeps the
// signed-in session, the registry of running tasks and at most one notification connection.
// Lock order: the connection mutex may be held while the session mutex is taken, never the
// reverse.
class VelmoApiDefaultImplementation : public VelmoApiImpl {
public:
    VelmoApiDefaultImplementation(VelmoApi& api, Configuration* configuration);
    // Drops the requests not yet started and waits for the running ones to end.
    ~VelmoApiDefaultImplementation() override;

    void startAccountCreation(
        const QString& email, const QString& password, const QString& further1, const QString& further2) override;
    void startLogIn(const QString& username, const QString& password) override;
    void startTokenLogIn(const QString& refreshToken) override;
    void logOut() override;
    void startProductInfoDownload(const QString& targetFilePath, const QString& knownEtag) override;
    void connectToNotificationService() override;
    void sendNotificationMessage(const std::string& message) override;
    void disconnectFromNotificationService() override;
    void startProductDownloadInformationRetrieval(
        const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type) override;
    void startProductDownloadInformationRetrievalAsJson(
        const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type) override;
    void startAllProductResourcesRetrieval() override;
    void startOwnedProductsRetrieval() override;
    void startChangelogRetrieval(const commons::UPID& upid, const commons::VersionNumber& fromVersion,
        const commons::VersionNumber& toVersion) override;
    void startFeatureTogglesRetrieval() override;
    void cancelAllTasks() override;
    MetalinkFileResult downloadMetalinkFile(const std::string& metalinkUrl) override;

    // For inspection: the running tasks and the threads the requests run on.
    const TaskRegistry& taskRegistry() const { return m_registry; }
    QThreadPool& threadPool() { return m_pool; }

private:
    // Lets the channel's handlers reach the facade only while it exists.
    struct Lifetime {
        std::mutex mutex;
        VelmoApiDefaultImplementation* owner;
    };

    // Queues the work on the pool. Whatever the work does not catch itself (a cancellation, a
    // failed registration) ends it silently: it is logged and never escapes into the pool.
    void run(std::function<void()> work);
    // Runs one download-information request; false when it failed (logged, and loginFailure
    // first when the session could not be refreshed).
    template <typename Request>
    bool retrieveDownloadInformation(const commons::UPID& upid, Request request);
    sdk::Client makeClient(std::int64_t timeout = sdk::ConnectionSettings().timeout) const;
    void setSession(const sdk::Session& session);
    bool sessionActive();
    // A request that needs the session is not sent after a Log Out until the next sign-in
    // (logged); true then. Before the first sign-in the requests that need none go out.
    bool signedOut(const char* request);
    // Tells the facade whether the request reached the service: no failure, or one the service
    // answered, reached it; a network failure did not; a cancellation tells nothing.
    void noteOutcome(const sdk::Exception* failure);
    void connectAttempt();
    void storeConnection(sdk::RealtimeNotificationHandle connection);
    void sendMessage(const std::string& message);

    VelmoApi& m_api;
    ConnectionConfiguration m_configuration;
    sdk::Session m_session;
    std::shared_ptr<sdk::RealtimeNotificationHandle> m_notificationConnection;
    // Set when the stored connection is replaced, so that its close queues no new attempt.
    std::shared_ptr<std::atomic<bool>> m_connectionReplaced;
    std::mutex m_sessionMutex;
    std::atomic<bool> m_loggedOut{false};
    std::mutex m_connectionMutex;
    std::shared_ptr<Lifetime> m_lifetime;
    QThreadPool m_pool;
    TaskRegistry m_registry;
};

} // namespace zel::cloud::client
