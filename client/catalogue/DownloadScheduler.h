#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include "Aria2wDownload.h"
#include "Error.h"
#include "commons/DownloadID.h"

namespace zel::cloud::client {
class Configuration;
class IEasyPAL;
class ProductReinstallationModel;
}

namespace zel::cloud::client {

// Runs one product download at a time.
class DownloadScheduler : public QObject {
    Q_OBJECT
public:
    // Makes the download of one item: identifier, source URL, target folder, name.
    using DownloadFactory = std::function<std::shared_ptr<Aria2wDownload>(const commons::DownloadID&,
        std::function<QUrl()>, const QString&, const QString&)>;

    using QObject::QObject;
    virtual bool isDownloadRunning() const = 0;
    virtual bool checkLocation(const QUrl&) const = 0;

public slots:
    virtual void setDownloadLocation(const QUrl&) = 0;

signals:
    void invalidDownloadLocation();
    void enqueued(const commons::DownloadID& id);
    void started(const commons::DownloadID& id);
    void completed(const commons::DownloadID& id, const QString& path, bool isReinstall);
    void failed(const commons::DownloadID& id, const Error& error, bool isReinstall);
};

} // namespace zel::cloud::client
