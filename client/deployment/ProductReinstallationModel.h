#pragma once

#include "commons/DownloadID.h"

#include <QObject>

namespace zel::cloud::client {
class ProductDownloadsModel;
}

namespace zel::cloud::client {

// The products the user asked to install again.
class ProductReinstallationModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether the download's product is being reinstalled; an unknown download throws
    // std::out_of_range. Nothing is recorded here yet, so nothing is a reinstallation.
    virtual bool isReinstall(const commons::DownloadID&) { return false; }
};

} // namespace zel::cloud::client
