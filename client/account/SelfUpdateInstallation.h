/*
 * Declares the last step of the self-update, in which an installer is handed over and the client
 * is told to quit. There is no status for success: the quit signal announces it.
 */
#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// Hands the downloaded installer over to the updater and quits the client.
class SelfUpdateInstallation : public QObject {
    Q_OBJECT
public:
    enum Status {
        Idle = 0,
        Running = 1,
        Failed = 2
    };
    Q_ENUM(Status)

private:
    Q_PROPERTY(zel::cloud::client::SelfUpdateInstallation::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using QObject::QObject;

public slots:
    virtual void install(const QString& installerPath, const QString& packageVersion) = 0;
    // Takes no arguments, so an implementation has to remember what the last install() was given.
    virtual void retry() = 0;
    virtual zel::cloud::client::SelfUpdateInstallation::Status status() const = 0;
    virtual QString errorMessage() const = 0;

signals:
    void statusChanged(zel::cloud::client::SelfUpdateInstallation::Status status);
    void errorMessageChanged(const QString& errorMessage);
    void started();
    // The default lets a failure be reported without a text for the user.
    void failed(const QString& errorMessage = {});
    void quit();
};

} // namespace zel::cloud::client
