#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <utility>
#include <QList>
#include <QString>
#include "commons/DownloadID.h"
#include "DiskSpaceCalculator.h"

namespace zel::cloud::client {
class StorageInformation;
class IEasyPAL;
class ProductDownloadsModel;
class Configuration;
}

namespace zel::cloud::client {

// Warns when a download or an installation will not fit.
class DiskSpaceChecker : public QObject {
    Q_OBJECT
public:
    using FolderTest = std::function<bool(const QString& folder)>;
    using SizesQuery = std::function<DiskSpaceCalculator::RequiredSizes(bool)>;
    using LocationCheck = std::function<bool(const QUrl& folder)>;
    using Fat32Test = std::function<bool(const QUrl& folder)>;

    using QObject::QObject;

    // True when the downloads and their installations fit; else false with the user's message.
    virtual std::pair<bool, QString> check(const QList<commons::DownloadID>& ids) const = 0;
};

} // namespace zel::cloud::client
