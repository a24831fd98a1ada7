#pragma once

#include <QMap>
#include <QString>

namespace zel::cloud::client {
class IEasyPAL;
class ProductDownloadsModel;
class ProductInstallationsModel;
}

namespace zel::cloud::client {

// The sizes that pending downloads and installations need.
class DiskSpaceCalculator {
public:
    // Bytes needed, by folder.
    using RequiredSizes = QMap<QString, quint64>;

    virtual ~DiskSpaceCalculator() = default;
    virtual RequiredSizes requiredSizes(bool) = 0;
};

} // namespace zel::cloud::client
