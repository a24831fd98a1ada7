#pragma once

#include "commons/UPID.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// The library dialog's state ("backend.contentInstallation"): the product it is about, the check
// of the chosen folder, and the installation request.
class ContentInstallationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString productName READ productName WRITE setProductName NOTIFY productNameChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
public:
    explicit ContentInstallationViewModel(QObject* parent = nullptr) : QObject(parent) {}

    QString productName() const { return m_productName; }
    QString error() const { return m_error; }

public slots:
    void setProductName(const QString& productName)
    {
        if (m_productName != productName)
            emit productNameChanged(m_productName = productName);
    }
    void setError(const QString& error)
    {
        if (m_error != error)
            emit errorChanged(m_error = error);
    }
    // The check's answer comes back as the error text.
    void validatePathForUpid(const QString& upid, const QUrl& folder) { emit validateLibraryPathWithUpid(upid, folder); }
    void addLibraryByUpid(const QString& upid, const QUrl& folder);

signals:
    void productNameChanged(const QString& productName);
    void errorChanged(const QString& error);
    void validateLibraryPathWithUpid(const QString& upid, const QUrl& folder);
    void installLibraryByUpid(zel::commons::UPID upid, const QString& localFolder);

private:
    QString m_productName;
    QString m_error;
};

} // namespace zel::cloud::client
