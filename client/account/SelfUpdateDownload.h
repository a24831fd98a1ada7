#pragma once

#include "ProductDownloadInfo.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// Downloads the installer of a client update and reports its path and package version.
class SelfUpdateDownload : public QObject {
    Q_OBJECT
public:
    enum Status {
        Idle = 0,
        Downloading = 1,
        Failed = 2,
        Succeeded = 3
    };
    Q_ENUM(Status)

private:
    Q_PROPERTY(zel::cloud::client::SelfUpdateDownload::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using QObject::QObject;

    // The update to fetch; the shell hands it over when the check found one.
    virtual void setUpdate(const ProductDownloadInfo& update) = 0;
    virtual Status status() const = 0;
    virtual float progress() const = 0;
    virtual QString errorMessage() const = 0;

public slots:
    virtual void start() = 0;

signals:
    void statusChanged(zel::cloud::client::SelfUpdateDownload::Status status);
    void progressChanged(float progress);
    void errorMessageChanged(const QString& errorMessage);
    void succeeded(const QString& installerPath, const QString& packageVersion);
    void failed(const QString& errorMessage = {});
};

} // namespace zel::cloud::client
