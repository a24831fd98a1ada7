#pragma once

#include <QObject>

namespace zel::cloud::client {
class DownloadScheduler;
class ProductDownloadsModel;
class TelemetryDownloadEventLogger;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class DownloadSchedulerTelemetry : public QObject {
    Q_OBJECT
public:
    DownloadSchedulerTelemetry(DownloadScheduler&, ProductDownloadsModel&, TelemetryDownloadEventLogger&) {}
};

} // namespace zel::cloud::client
