#pragma once

#include "ProductInstallation.h"

#include "commons/UPID.h"

#include <QObject>

#include <map>
#include <mutex>

namespace zel::cloud::client {

// The installation record of every product installed or being installed since the client
// started. Lives on the worker thread and is read from others: every access takes the mutex,
// and `changed` goes out with it released so that receivers may read the model.
class ProductInstallationsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A copy of the record; the default record for a product without one. Any thread.
    virtual ProductInstallation installation(const zel::commons::UPID& upid) const;

    // The caller holds `lock` (on mutex()); it is released while `changed` is emitted.
    void setInstallation(std::unique_lock<std::mutex>& lock, const zel::commons::UPID& upid,
        const ProductInstallation& installation);
    // Takes the mutex itself.
    void setInstallation(const zel::commons::UPID& upid, const ProductInstallation& installation);
    std::mutex& mutex() const { return m_mutex; }

    // The updates of the installer queue's signals; the stored artifact stays.
    void setQueued(const zel::commons::UPID& upid);
    void setInstalling(const zel::commons::UPID& upid, float progress);
    void setSucceeded(const zel::commons::UPID& upid);
    void setFailed(const zel::commons::UPID& upid, const QString& message);

signals:
    void changed(const zel::commons::UPID& upid, const zel::cloud::client::ProductInstallation& before,
        const zel::cloud::client::ProductInstallation& after);

private:
    template <typename Change>
    void update(const zel::commons::UPID& upid, Change change);

    mutable std::mutex m_mutex;
    std::map<zel::commons::UPID, ProductInstallation> m_installations;
};

} // namespace zel::cloud::client
