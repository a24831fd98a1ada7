#pragma once

#include "MetalinkFileResult.h"

#include "commons/UPID.h"
#include "commons/VersionNumber.h"
#include "sdk/RequestData.h"

#include <QString>

#include <string>

namespace zel::cloud::client {

// The operations of the service facade. The request operations (start...), the notification
// connection and the send return at once and report through the signals of VelmoApi; logOut,
// disconnectFromNotificationService, cancelAllTasks and downloadMetalinkFile run on the caller's
// thread. Safe to call from any thread.
class VelmoApiImpl {
public:
    virtual ~VelmoApiImpl() = default;
    virtual void startAccountCreation(
        const QString& email, const QString& password, const QString& further1, const QString& further2) = 0;
    virtual void startLogIn(const QString& username, const QString& password) = 0;
    virtual void startTokenLogIn(const QString& refreshToken) = 0;
    virtual void logOut() = 0;
    virtual void startProductInfoDownload(const QString& targetFilePath, const QString& knownEtag) = 0;
    virtual void connectToNotificationService() = 0;
    virtual void sendNotificationMessage(const std::string& message) = 0;
    virtual void disconnectFromNotificationService() = 0;
    virtual void startProductDownloadInformationRetrieval(
        const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type) = 0;
    virtual void startProductDownloadInformationRetrievalAsJson(
        const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type) = 0;
    virtual void startAllProductResourcesRetrieval() = 0;
    virtual void startOwnedProductsRetrieval() = 0;
    virtual void startChangelogRetrieval(
        const commons::UPID& upid, const commons::VersionNumber& fromVersion, const commons::VersionNumber& toVersion) = 0;
    virtual void startFeatureTogglesRetrieval() = 0;
    // Cancels every running request; the client calls it when it is about to quit.
    virtual void cancelAllTasks() = 0;
    // Blocks the caller until the metalink request has ended.
    virtual MetalinkFileResult downloadMetalinkFile(const std::string& metalinkUrl) = 0;
};

} // namespace zel::cloud::client
