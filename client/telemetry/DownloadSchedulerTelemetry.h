#pragma once

#include "commons/DownloadID.h"

#include <QObject>

namespace zel::cloud::client {
class DownloadEventLogger;
class DownloadScheduler;
class ProductDownloadsModel;
}

namespace zel::cloud::client {

// Turns the download scheduler's signals into download events, with what the downloads model
// knows of each download. Owns nothing.
class DownloadSchedulerTelemetry : public QObject {
    Q_OBJECT
public:
    DownloadSchedulerTelemetry(DownloadScheduler& scheduler, ProductDownloadsModel& downloads, DownloadEventLogger& logger);

private:
    void report(const commons::DownloadID& id, bool isReinstall, qint32 code, const QString& text = {});

    ProductDownloadsModel* m_downloads;
    DownloadEventLogger* m_logger;
};

} // namespace zel::cloud::client
