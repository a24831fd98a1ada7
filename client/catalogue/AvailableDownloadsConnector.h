#pragma once

#include "MediaDescriptorInfo.h"

#include <QObject>
#include <QString>

#include <string>

namespace zel::cloud::client {
class VelmoApi;
class IEasyPAL;
class InstalledProductsScan;
class ProductDownloadsModel;
class PALDownloadCheck;
class OwnedProductsCheck;
class OwnedProductsModel;
class IVolumeMonitor;
class LogModel;
class GlobalRefresh;
class LogInModel;
class RpcRequestHandler;
class RelevantProductsModel;
}

namespace zel::cloud::client {

// Keeps the downloads model filled: after each successful installed-products scan it lets URL
// requests through and runs the download checks (updates for the installed products, full
// products and players for the owned ones) once both are known; their findings, and the
// installers of install media, become the model's records. At sign-out the account's products go.
class AvailableDownloadsConnector : public QObject {
    Q_OBJECT
public:
    AvailableDownloadsConnector(VelmoApi& api, IEasyPAL& easyPal, InstalledProductsScan& scan,
        ProductDownloadsModel& downloads, PALDownloadCheck& check1, PALDownloadCheck& check2, PALDownloadCheck& check3,
        PALDownloadCheck& check4, OwnedProductsCheck& ownedCheck, OwnedProductsModel& owned, IVolumeMonitor& volumes,
        LogModel& log, GlobalRefresh& refresh, LogInModel& logIn, RpcRequestHandler& rpc, RelevantProductsModel& relevant);

    // The installer's path on the medium, or empty when the descriptor's path may not be taken: it
    // must be relative, without "..", and stay inside the volume once links are resolved.
    static QString mediumArtifactPath(const QString& volume, const std::wstring& path);

signals:
    // The installed products are known: install media may be looked at now.
    void startVolumeMonitor();

private:
    void onScanFinished(int status);
    void startChecks();
    void onAuthenticationChanged(int state);
    void onMediaConnected(const MediaDescriptorInfo& medium);
    void onMediaRemoved(const MediaDescriptorInfo& medium);
    QString displayName(const commons::UPID& upid) const;

    IEasyPAL& m_easyPal;
    InstalledProductsScan& m_scan;
    ProductDownloadsModel& m_downloads;
    PALDownloadCheck* m_checks[4];
    OwnedProductsCheck& m_ownedCheck;
    OwnedProductsModel& m_owned;
    IVolumeMonitor& m_volumes;
    LogModel& m_log;
    LogInModel& m_logIn;
    RpcRequestHandler& m_rpc;
    RelevantProductsModel& m_relevant;
    bool m_scanned = false;
    bool m_volumeMonitorStarted = false;
};

} // namespace zel::cloud::client
