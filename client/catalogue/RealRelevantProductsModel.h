#pragma once

#include "RelevantProductsModel.h"

#include <QReadWriteLock>

namespace zel::cloud::client {

// The relevant products computed from the downloads and the installed products. Readable from any
// thread; `reset` recomputes.
class RealRelevantProductsModel : public RelevantProductsModel {
    Q_OBJECT
public:
    RealRelevantProductsModel(ProductDownloadsModel& downloads, InstalledProductsModel& installed,
        ProductInstallationsModel& installations);

    Entries notInstalled() const override;
    Entries updatable() const override;

    void reset() override;

private:
    ProductDownloadsModel& m_downloads;
    InstalledProductsModel& m_installed;
    mutable QReadWriteLock m_lock;
    Entries m_notInstalled;
    Entries m_updatable;
};

} // namespace zel::cloud::client
