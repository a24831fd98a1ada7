#pragma once

#include <QObject>

#include <functional>

#include "ProductDownload.h"

namespace zel::cloud::client {
class ProductDownloadsModel;
class DownloadScheduler;
}

namespace zel::cloud::client {

// Turns what the download scheduler reports into changes of the downloads' records: state, bytes,
// seconds remaining, failure text, installer path and digest. Owns nothing.
class ProductDownloadConnector : public QObject {
    Q_OBJECT
public:
    ProductDownloadConnector(ProductDownloadsModel& downloads, DownloadScheduler& scheduler);

private:
    // Replaces the download's record by a changed copy; a download the model does not know stays unknown.
    void change(const commons::DownloadID& id, const std::function<void(ProductDownload&)>& edit);

    ProductDownloadsModel& m_downloads;
};

} // namespace zel::cloud::client
