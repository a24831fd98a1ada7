#pragma once

#include <QObject>
#include "ProductDownloadInfo.h"
#include <QString>

namespace zel::cloud::client {
class VelmoApi;
class PAL;
class DownloadEventLogger;
}

namespace zel::cloud::client {

// Downloads the installer of a client update.
class SelfUpdateDownload : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setUpdate(const ProductDownloadInfo&) = 0;

public slots:
    virtual void start() = 0;

signals:
    void progressChanged(float progress);
    void failed();
    void succeeded(const QString& installerPath, const QString& packageVersion);
};

} // namespace zel::cloud::client
