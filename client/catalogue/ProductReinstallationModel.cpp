/*
 * Answers whether a product is a reinstallation, translating a download identifier into its
 * product first where needed.
 */
#include "ProductReinstallationModel.h"

#include "ProductDownloadsModel.h"

namespace zel::cloud::client {

ProductReinstallationModel::ProductReinstallationModel(ProductDownloadsModel& downloads, QObject* parent)
    : IProductReinstallationModel(parent)
    , m_downloads(downloads)
{
}

void ProductReinstallationModel::setReinstall(const zel::commons::UPID& upid, bool isReinstall)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flags.emplace(upid, isReinstall);
}

bool ProductReinstallationModel::isReinstall(const zel::commons::DownloadID& id) const
{
    // Throws std::out_of_range for an unknown identifier. The downloads model has released its own
    // lock before m_mutex is taken, so the two are not nested.
    return isReinstall(m_downloads.upid(id));
}

bool ProductReinstallationModel::isReinstall(const zel::commons::UPID& upid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_flags.find(upid);
    return found != m_flags.end() && found->second;
}

} // namespace zel::cloud::client
