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

// Runs one product download at a time. The slots return nothing: what became of a download shows
// in the signals (and through them in the downloads' records).
class DownloadScheduler : public QObject {
    Q_OBJECT
public:
    // Makes the download of one item: identifier, source URL, target folder, name.
    using DownloadFactory = std::function<std::shared_ptr<Aria2wDownload>(const commons::DownloadID&,
        std::function<QUrl()>, const QString&, const QString&)>;

    using QObject::QObject;
    // True while a download runs.
    virtual bool isDownloadRunning() const = 0;
    // Whether a folder (a file URL) can hold downloads, as the engine judges it.
    virtual bool checkLocation(const QUrl&) const = 0;

public slots:
    virtual void setDownloadLocation(const QUrl&) = 0;
    virtual void enqueue(const commons::DownloadID& id) = 0;
    virtual void pause(const commons::DownloadID& id) = 0;
    virtual void cancel(const commons::DownloadID& id) = 0;

signals:
    void invalidDownloadLocation();
    void enqueued(const commons::DownloadID& id);
    void started(const commons::DownloadID& id);
    void completed(const commons::DownloadID& id, const QString& path, bool isReinstall);
    void failed(const commons::DownloadID& id, const Error& error, bool isReinstall);
    // Bytes done and in all, and the rate the download program measured.
    void progress(const commons::DownloadID& id, quint64 done, quint64 total, quint64 bytesPerSecond);
    // A run ended in a way worth another try, which follows after a wait.
    void problem(const commons::DownloadID& id);
    // Taken out of the queue or stopped, with its bytes kept.
    void paused(const commons::DownloadID& id);
    // Taken out of the queue or stopped, with its partial data deleted.
    void cancelled(const commons::DownloadID& id);
    // Just before `completed`: the SHA-256 the file was checked against.
    void verified(const commons::DownloadID& id, const QString& sha256);
};

} // namespace zel::cloud::client
