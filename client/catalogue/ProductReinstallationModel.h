#pragma once

#include "IProductReinstallationModel.h"

#include <map>
#include <mutex>

namespace zel::cloud::client {
class ProductDownloadsModel;
}

namespace zel::cloud::client {

// The reinstallation flags, per product. Lives on the worker thread; the installer queue asks it
// from a pool thread, so every access takes the mutex.
class ProductReinstallationModel : public IProductReinstallationModel {
    Q_OBJECT
public:
    explicit ProductReinstallationModel(ProductDownloadsModel& downloads, QObject* parent = nullptr);

    void setReinstall(const zel::commons::UPID& upid, bool isReinstall) override;
    bool isReinstall(const zel::commons::DownloadID& id) const override;
    bool isReinstall(const zel::commons::UPID& upid) const override;

private:
    ProductDownloadsModel& m_downloads;
    mutable std::mutex m_mutex;
    std::map<zel::commons::UPID, bool> m_flags;
};

} // namespace zel::cloud::client
