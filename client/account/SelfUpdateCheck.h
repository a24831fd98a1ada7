/*
 * Declares the contract for the update check: start() begins it, and the outcome shows both as a
 * lasting status to read and as a signal to react to. A found update travels only in the
 * updateFound signal, so a receiver must be connected before the check ends.
 */
#pragma once

#include "ProductDownloadInfo.h"

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// Whether a newer client exists: the first step of the client's self-update.
class SelfUpdateCheck : public QObject {
    Q_OBJECT
public:
    enum Status {
        Idle = 0,
        Checking = 1,
        UpdateFound = 2,
        UpToDate = 3,
        Failed = 4
    };
    Q_ENUM(Status)

private:
    // The type is written with its full namespace because the meta-object system compares type
    // names as text.
    Q_PROPERTY(zel::cloud::client::SelfUpdateCheck::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using QObject::QObject;

    virtual Status status() const = 0;
    virtual QString errorMessage() const = 0;

public slots:
    virtual void start() = 0;

signals:
    void statusChanged(zel::cloud::client::SelfUpdateCheck::Status status);
    void errorMessageChanged(const QString& errorMessage);
    void started();
    void updateFound(const zel::cloud::client::ProductDownloadInfo& update);
    void upToDate();
    void failed(const QString& errorMessage = {});
};

} // namespace zel::cloud::client
