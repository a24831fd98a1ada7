#pragma once

#include <QObject>

namespace zel::cloud::client::selfupdatehelper {

// The wait for the client's process to end.
class WaitForProcess : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status : qint32 {
        NotStarted = 0,
        Waiting = 1,
        Succeeded = 2,
        Failed = 3
    };
    Q_ENUM(Status)

    using QObject::QObject;

    virtual Status status() const = 0;

public slots:
    // Ends with succeeded (the process has ended) or failed (time-out), each followed by finished.
    virtual void start() = 0;

signals:
    void succeeded();
    void finished();
    void failed();
    void statusChanged(zel::cloud::client::selfupdatehelper::WaitForProcess::Status status);
};

} // namespace zel::cloud::client::selfupdatehelper

Q_DECLARE_METATYPE(zel::cloud::client::selfupdatehelper::WaitForProcess::Status)
