/*
 * Starts the service calls: a method builds one task, launches it and returns it while the work
 * goes on in the background. Calls that take a Session read their access token from it and can
 * refresh an expired one; the other HTTP calls get a fixed token at construction. The caller uses
 * the returned task to wait, cancel or set a callback.
 */
#include "sdk/Client.h"

namespace zel::cloud::sdk {

namespace {

template <typename Task, typename Req, typename... Args>
std::shared_ptr<Task> startTask(Req request, Args&&... args)
{
    // start calls shared_from_this, so a shared_ptr must already own the task. Tasks of the HTTP
    // template keep a null session here, so an expired token is reported and not refreshed.
    auto task = std::make_shared<Task>(std::forward<Args>(args)...);
    task->start(std::move(request));
    return task;
}

template <typename Task, typename Req, typename... Args>
std::shared_ptr<Task> startSessionTask(Session& session, Req request, const ConnectionSettings& settings,
    Args&&... args)
{
    auto task = std::make_shared<Task>(settings, std::string(), std::forward<Args>(args)...);
    // Set before the start, which dereferences it. The pointer is read again after an expired
    // token, so the caller's session must outlive the chain.
    task->session = &session;
    task->startForSession(std::move(request));
    return task;
}

} // namespace

Client::Client(std::string token, ConnectionSettings settings)
    : token(std::move(token))
    , settings(std::move(settings))
{
}

std::shared_ptr<LogInTaskImpl> Client::logIn(const LogInData& data)
{
    return startTask<LogInTaskImpl>(data, settings, token);
}

std::shared_ptr<RefreshTokenTaskImpl> Client::refreshToken(const std::string& refreshToken)
{
    // The refresh token takes the place of the access token; the request data is left empty.
    return startTask<RefreshTokenTaskImpl>(RefreshTokenData{}, settings, refreshToken);
}

std::shared_ptr<AccountCreationTaskImpl> Client::createAccount(const AccountCreationData& data)
{
    return startTask<AccountCreationTaskImpl>(data, settings, token);
}

std::shared_ptr<AllResourcesTaskImpl> Client::allResources()
{
    return startTask<AllResourcesTaskImpl>(std::string(), settings, token);
}

std::shared_ptr<ChangelogTaskImpl> Client::changelog(const ChangelogRequest& request)
{
    // The request goes in twice: the constructor builds the path from it, the chain checks its
    // range.
    return startTask<ChangelogTaskImpl>(request, settings, token, request);
}

std::shared_ptr<OwnedProductsTaskImpl> Client::ownedProducts(Session& session)
{
    return startSessionTask<OwnedProductsTaskImpl>(session, std::string(), settings);
}

std::shared_ptr<FeatureTogglesTaskImpl> Client::featureToggles(const UPID& upid, Session& session)
{
    return startSessionTask<FeatureTogglesTaskImpl>(session, upid, settings, upid);
}

std::shared_ptr<MetalinkFileTaskImpl> Client::metalinkFile(const std::string& pathRest, Session& session)
{
    return startSessionTask<MetalinkFileTaskImpl>(session, pathRest, settings, pathRest);
}

std::shared_ptr<ProductDownloadMetadataTaskImpl>
Client::productDownloadMetadata(const ProductDownloadMetadataRequest& request, Session& session)
{
    return startSessionTask<ProductDownloadMetadataTaskImpl>(session, request, settings, request);
}

std::shared_ptr<ProductDownloadMetadataAsJsonTaskImpl>
Client::productDownloadMetadataAsJson(const ProductDownloadMetadataRequest& request, Session& session)
{
    return startSessionTask<ProductDownloadMetadataAsJsonTaskImpl>(session, request, settings, request);
}

std::shared_ptr<DownloadImpl> Client::download(const DownloadRequest& request)
{
    // A copy, so clearing the version leaves the client's other calls as they are.
    ConnectionSettings unversioned = settings;
    unversioned.apiVersion.clear();
    return startTask<DownloadImpl>(request, unversioned, token, "/static/phints");
}

std::shared_ptr<RealtimeNotificationTaskImpl>
Client::connectRealtimeNotifications(const RealtimeNotificationConnectionData& data)
{
    return startTask<RealtimeNotificationTaskImpl>(data);
}

} // namespace zel::cloud::sdk
