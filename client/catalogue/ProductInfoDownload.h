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
    // 0 a new file was installed, 1 the file held is current, 2 the download or installing it failed.
    enum DownloadStatus {
        NewFile = 0,
        Unchanged = 1,
        Failed = 2
    };
    Q_ENUM(DownloadStatus)
    using FileTest = std::function<bool(const QString& path)>;
    using FileRemoval = std::function<bool(const QString& path)>;
    using FileCopy = std::function<bool(const QString& source, const QString& target)>;
    using PathCreation = std::function<bool(const QString& path)>;

    using QObject::QObject;

public slots:
    // Downloads now, and from then on at the refresh interval.
    virtual void start() = 0;

signals:
    void downloadFinished(zel::cloud::client::ProductInfoDownload::DownloadStatus status);
};

} // namespace zel::cloud::client
