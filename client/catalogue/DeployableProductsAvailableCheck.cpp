/*
 * Reduces two counts to two flags, above zero or not, and signals a flag only when it flips: 0 to
 * 3 signals true, 3 to 5 nothing.
 */
#include "DeployableProductsAvailableCheck.h"

namespace zel::cloud::client {

DeployableProductsAvailableCheck::DeployableProductsAvailableCheck(ProductDownloadsModel&) {}

void DeployableProductsAvailableCheck::update(int deployableFullProducts, int deployableUpdates)
{
    if (m_fullProducts != (deployableFullProducts > 0))
        emit deployableFullProductsFound(m_fullProducts = deployableFullProducts > 0);
    if (m_updates != (deployableUpdates > 0))
        emit deployableUpdatesFound(m_updates = deployableUpdates > 0);
}

} // namespace zel::cloud::client
