#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace zel::cloud::client {
class VelmoApi;
}

namespace zel::cloud::client {

// Keeps the product-info file up to date.
class ProductInfoDownload : public QObject {
    Q_OBJECT
public:
    enum DownloadStatus {};
    Q_ENUM(DownloadStatus)
    using FileTest = std::function<bool(const QString& path)>;
    using FileRemoval = std::function<bool(const QString& path)>;
    using FileCopy = std::function<bool(const QString& source, const QString& target)>;
    using PathCreation = std::function<bool(const QString& path)>;

    using QObject::QObject;
};

} // namespace zel::cloud::client
