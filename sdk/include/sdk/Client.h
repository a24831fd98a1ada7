#pragma once

#include "sdk/AccountCreationTaskImpl.h"
#include "sdk/AllResourcesTaskImpl.h"
#include "sdk/ChangelogTaskImpl.h"
#include "sdk/ConnectionSettings.h"
#include "sdk/DownloadImpl.h"
#include "sdk/FeatureTogglesTaskImpl.h"
#include "sdk/LogInTaskImpl.h"
#include "sdk/MetalinkFileTaskImpl.h"
#include "sdk/OwnedProductsTaskImpl.h"
#include "sdk/ProductDownloadMetadataAsJsonTaskImpl.h"
#include "sdk/ProductDownloadMetadataTaskImpl.h"
#include "sdk/RealtimeNotificationTaskImpl.h"
#include "sdk/RefreshTokenTaskImpl.h"
#include "sdk/Session.h"

#include <memory>
#include <string>

namespace zel::cloud::sdk {

/// One request's way to the account service. Every factory returns its task already started.
/// The factories that take a session keep the address of the caller's session object, which
/// must outlive the task; the task sends once the session's access token can be read (after a
/// refresh that is running), a wait that holds no thread and that a cancel ends.
class Client {
public:
    Client(std::string token, ConnectionSettings settings);

    std::shared_ptr<LogInTaskImpl> logIn(const LogInData& data);
    std::shared_ptr<RefreshTokenTaskImpl> refreshToken(const std::string& refreshToken);
    std::shared_ptr<AccountCreationTaskImpl> createAccount(const AccountCreationData& data);
    std::shared_ptr<AllResourcesTaskImpl> allResources();
    std::shared_ptr<ChangelogTaskImpl> changelog(const ChangelogRequest& request);
    std::shared_ptr<OwnedProductsTaskImpl> ownedProducts(Session& session);
    std::shared_ptr<FeatureTogglesTaskImpl> featureToggles(const UPID& upid, Session& session);
    std::shared_ptr<MetalinkFileTaskImpl> metalinkFile(const std::string& pathRest, Session& session);
    /// Throws std::invalid_argument, before any task exists, for a request without a valid type.
    std::shared_ptr<ProductDownloadMetadataTaskImpl>
    productDownloadMetadata(const ProductDownloadMetadataRequest& request, Session& session);
    std::shared_ptr<ProductDownloadMetadataAsJsonTaskImpl>
    productDownloadMetadataAsJson(const ProductDownloadMetadataRequest& request, Session& session);
    /// The product-hints file under "/static/phints" (no API version, no token).
    std::shared_ptr<DownloadImpl> download(const DownloadRequest& request);
    /// Opens the realtime-notification websocket; the task yields its handle.
    std::shared_ptr<RealtimeNotificationTaskImpl>
    connectRealtimeNotifications(const RealtimeNotificationConnectionData& data);

    /// The bearer for tasks without a session (the application token).
    std::string token;
    ConnectionSettings settings;
};

} // namespace zel::cloud::sdk
