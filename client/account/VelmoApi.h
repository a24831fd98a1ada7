#pragma once

#include "AccountCreationData.h"

#include "commons/UPID.h"
#include "commons/VersionNumber.h"
#include "sdk/OwnedProduct.h"
#include "sdk/ProductDownloadMetadata.h"
#include "sdk/ProductResource.h"
#include "sdk/RequestData.h"

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::cloud::client {

class Configuration;
class VelmoApiImpl;

// The client's one way to the account service. Objects call the operations of its
// implementation, which return at once; each request runs on the facade's own thread pool and
// its outcome comes back as one of these signals, emitted on a pool thread (receivers on other
// threads get it queued). Owns its implementation.
class VelmoApi : public QObject {
    Q_OBJECT
public:
    // The outcome of an account creation, or why a sign-in failed.
    struct Result {
        // 0 success, 1 failure.
        qint32 status = 0;
        QString message;
        // Field name to message; one field may carry several (filled as a multi-map).
        QMap<QString, QString> fieldErrors;
    };
    // The outcome of the product-hints download.
    struct DownloadResult {
        // 0 a new file was written, 1 the file held is current, 2 the download failed.
        qint32 status = 2;
        QString filePath;
        QString eTag;
    };
    // Toggle key to value text, for the client's own product.
    using FeatureToggles = QMap<QString, QString>;

    // Reads the connection settings from the configuration for every request; the configuration
    // must outlive the facade.
    explicit VelmoApi(Configuration* configuration, QObject* parent = nullptr);
    ~VelmoApi() override;

    VelmoApiImpl& impl() const { return *m_impl; }
    // The configuration the requests read their connection settings from.
    Configuration* configuration() const { return m_configuration; }

    // Hands the entered data to the account-creation request; the outcome is createAccountResult.
    void createAccount(const AccountCreationData& data);

    // What the requests found of the service: called with false when a request could not reach
    // it, with true when it answered (whatever it said). Emits serviceReachabilityChanged when
    // that differs from the last outcome; safe from any thread.
    void noteServiceReached(bool reached);
    // Forgets the last outcome, so that the next one is announced (a refresh asks again).
    void forgetServiceReachability() { m_reachable = kUnknown; }

signals:
    void createAccountResult(const VelmoApi::Result& result);
    void loginResult(const QString& username, const QString& password, const QString& refreshToken);
    void loginFailure(const VelmoApi::Result& result);
    void userLoggedOut();
    void realtimeNotification(const QString& message);
    void productInfoDownloadResult(const VelmoApi::DownloadResult& result);
    void productDownloadInformationRetrievalResult(const commons::UPID& upid,
        sdk::ProductDownloadMetadataRequest::Type type, const QVector<sdk::ProductDownloadMetadata>& metadata);
    void productDownloadInformationRetrievalFailure(
        const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type);
    void productDownloadInformationRetrievalJsonResult(
        const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type, const std::string& json);
    void productDownloadInformationRetrievalJsonFailure(
        const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type);
    void allProductResourcesRetrievalResult(
        const std::map<commons::UPID, std::vector<sdk::ProductResource>>& resources);
    void allProductResourcesRetrievalFailure();
    void ownedProductsRetrievalResult(const std::vector<zel::cloud::sdk::OwnedProduct>& products);
    void ownedProductsRetrievalFailure();
    void changelogRetrievalResult(const commons::UPID& upid, const commons::VersionNumber& fromVersion,
        const commons::VersionNumber& toVersion, const QString& changelogInHtmlFormat);
    void changelogRetrievalFailure(
        const commons::UPID& upid, const commons::VersionNumber& fromVersion, const commons::VersionNumber& toVersion);
    void featureTogglesRetrievalResult(const VelmoApi::FeatureToggles& remoteFeatureToggles);
    void serviceReachabilityChanged(bool reachable);

private:
    static constexpr int kUnknown = -1;
    std::atomic<int> m_reachable{kUnknown};
    Configuration* m_configuration;
    std::unique_ptr<VelmoApiImpl> m_impl;
};

} // namespace zel::cloud::client

Q_DECLARE_METATYPE(zel::cloud::client::VelmoApi::Result)
Q_DECLARE_METATYPE(zel::cloud::client::VelmoApi::DownloadResult)
