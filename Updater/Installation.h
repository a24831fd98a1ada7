#pragma once

#include <QObject>

namespace zel::cloud::client::selfupdatehelper {

// The installation of the new version. Its signals may come from a worker thread.
class Installation : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)

public:
    enum Status : qint32 {
        NotStarted = 0,
        Running = 1,
        Succeeded = 2,
        Failed = 3
    };
    Q_ENUM(Status)

    using QObject::QObject;

    virtual Status status() const = 0;
    // 0 to 1.
    virtual float progress() const = 0;

public slots:
    // Ignored while an installation runs; after a failure it is the retry.
    virtual void start() = 0;

signals:
    void succeeded();
    void failed();
    void statusChanged(zel::cloud::client::selfupdatehelper::Installation::Status status);
    void progressChanged(float progress);
};

} // namespace zel::cloud::client::selfupdatehelper

Q_DECLARE_METATYPE(zel::cloud::client::selfupdatehelper::Installation::Status)
