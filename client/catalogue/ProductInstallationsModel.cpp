/*
 * Stores one record per product and turns each real change into one signal with the record before
 * and after. The four state setters go through update, which copies the record, lets a lambda
 * alter the copy and hands it to the locking overload of setInstallation to be compared, stored
 * and announced.
 */
#include "ProductInstallationsModel.h"

namespace zel::cloud::client {

ProductInstallation ProductInstallationsModel::installation(const zel::commons::UPID& upid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_installations.find(upid);
    return found == m_installations.end() ? ProductInstallation() : found->second;
}

void ProductInstallationsModel::setInstallation(
    std::unique_lock<std::mutex>& lock, const zel::commons::UPID& upid, const ProductInstallation& installation)
{
    ProductInstallation& stored = m_installations[upid];
    // Repeating the same state and progress, such as installing at 0.5 twice, signals once.
    if (stored == installation)
        return;
    const ProductInstallation before = stored;
    stored = installation;
    // Other threads may change the map until the lock is taken again, so a caller must not rely on
    // what it read before this call. The signal uses `before` and the argument, not `stored`, for
    // the same reason.
    lock.unlock();
    emit changed(upid, before, installation);
    lock.lock();
}

void ProductInstallationsModel::setInstallation(const zel::commons::UPID& upid, const ProductInstallation& installation)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    setInstallation(lock, upid, installation);
}

template <typename Change>
void ProductInstallationsModel::update(const zel::commons::UPID& upid, Change change)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The lock stays held from this read to the store, so two concurrent updates cannot overwrite
    // each other's fields.
    ProductInstallation record = m_installations[upid];
    change(record);
    setInstallation(lock, upid, record);
}

void ProductInstallationsModel::setQueued(const zel::commons::UPID& upid)
{
    update(upid, [](ProductInstallation& record) { record.state = ProductInstallation::Queued; });
}

void ProductInstallationsModel::setInstalling(const zel::commons::UPID& upid, float progress)
{
    update(upid, [progress](ProductInstallation& record) {
        record.state = ProductInstallation::Installing;
        record.progress = progress;
    });
}

void ProductInstallationsModel::setSucceeded(const zel::commons::UPID& upid)
{
    update(upid, [](ProductInstallation& record) { record.state = ProductInstallation::Succeeded; });
}

void ProductInstallationsModel::setFailed(const zel::commons::UPID& upid, const QString& message)
{
    update(upid, [&message](ProductInstallation& record) {
        record.state = ProductInstallation::Failed;
        record.message = message;
    });
}

} // namespace zel::cloud::client
