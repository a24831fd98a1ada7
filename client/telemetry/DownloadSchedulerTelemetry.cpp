/*
 * Maps the scheduler's signals to event codes: enqueued 1, started 2, completed 3 and failed 4.
 * Each handler calls report, which looks the download up by its ID. The attributes found there go
 * to the logger together with the code.
 */
#include "DownloadSchedulerTelemetry.h"

#include "DownloadEventLogger.h"
#include "DownloadScheduler.h"
#include "ItemAttributes.h"
#include "ProductDownloadsModel.h"

namespace zel::cloud::client {

DownloadSchedulerTelemetry::DownloadSchedulerTelemetry(
    DownloadScheduler& scheduler, ProductDownloadsModel& downloads, DownloadEventLogger& logger)
    : m_downloads(&downloads)
    , m_logger(&logger)
{
    // These two signals carry no reinstall flag, so their events go out as plain installations.
    connect(&scheduler, &DownloadScheduler::enqueued, this, [this](const commons::DownloadID& id) { report(id, false, 1); });
    connect(&scheduler, &DownloadScheduler::started, this, [this](const commons::DownloadID& id) { report(id, false, 2); });
    connect(&scheduler, &DownloadScheduler::completed, this,
        [this](const commons::DownloadID& id, const QString&, bool isReinstall) { report(id, isReinstall, 3); });
    connect(&scheduler, &DownloadScheduler::failed, this,
        [this](const commons::DownloadID& id, const Error& error, bool isReinstall) {
            report(id, isReinstall, 4, failureText(error));
        });
}

void DownloadSchedulerTelemetry::report(const commons::DownloadID& id, bool isReinstall, qint32 code, const QString& text)
{
    // An ID the model doesn't know gives null. The event is then sent with a default
    // ProductDownload's attributes instead of being dropped.
    const std::shared_ptr<const ProductDownload> download = m_downloads->download(id);
    reportItem(*m_logger, download ? ItemAttributes::of(*download) : ItemAttributes::of(ProductDownload()), isReinstall,
        code, text);
}

} // namespace zel::cloud::client
