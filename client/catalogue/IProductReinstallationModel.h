#pragma once

#include "commons/DownloadID.h"
#include "commons/UPID.h"

#include <QObject>

namespace zel::cloud::client {

// Which deployments the user asked for as a reinstallation; the outcome signals of the downloads
// and the installations carry the flag.
class IProductReinstallationModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The first flag recorded for a product stays for the life of the client.
    virtual void setReinstall(const zel::commons::UPID& upid, bool isReinstall) = 0;
    // Throws std::out_of_range for a download the catalogue does not know.
    virtual bool isReinstall(const zel::commons::DownloadID& id) const = 0;
    // False for a product never set.
    virtual bool isReinstall(const zel::commons::UPID& upid) const = 0;
};

} // namespace zel::cloud::client
