#pragma once

#include "SelfUpdateCheck.h"

#include "commons/UPID.h"
#include "commons/VersionNumber.h"
#include "sdk/ProductDownloadMetadata.h"
#include "sdk/RequestData.h"

#include <QMutex>
#include <QVector>

#include <atomic>

namespace zel::cloud::client {

class VelmoApi;

// Asks the account service for the updates of the client's own product and reports the newest one
// that fits this computer and is newer than the running client. The environment switches it off
// (ZEL_CLIENT_SELF_UPDATE=skip) or makes it take any offer (=force). Lives on the worker thread;
// start may also be called from other threads.
class ApiSelfUpdateCheck : public SelfUpdateCheck {
    Q_OBJECT
public:
    enum Mode {
        Normal = 0,
        Skip = 1,
        Force = 2
    };

    ApiSelfUpdateCheck(VelmoApi& velmoApi, const commons::UPID& ownUpid, const commons::VersionNumber& ownVersion,
        std::int32_t platform, const commons::VersionNumber& operatingSystemVersion);

    // Read from the environment each time, with its log line.
    static Mode mode();

public slots:
    void start() override;
    void onApiResult(const zel::commons::UPID& upid, zel::cloud::sdk::ProductDownloadMetadataRequest::Type type,
        const QVector<zel::cloud::sdk::ProductDownloadMetadata>& metadata);
    void onApiFailure(const zel::commons::UPID& upid, zel::cloud::sdk::ProductDownloadMetadataRequest::Type type);
    zel::cloud::client::SelfUpdateCheck::Status status() const override;
    QString errorMessage() const override;

private:
    bool answersOurs(const commons::UPID& upid, sdk::ProductDownloadMetadataRequest::Type type) const;
    bool feasible(const ProductDownloadInfo& info) const;
    void setStatus(Status status);
    // Claims the status by compare-and-set; false when it already held `refused`.
    bool claim(Status status, Status refused);

    VelmoApi& m_velmoApi;
    std::atomic<std::int32_t> m_status{Idle};
    mutable QMutex m_errorMutex;
    QString m_errorMessage;
    const commons::UPID m_ownUpid;
    const commons::VersionNumber m_ownVersion;
    const std::int32_t m_platform;
    const commons::VersionNumber m_operatingSystemVersion;
};

} // namespace zel::cloud::client
