/*
 * Holds what the library dialog shows and turns its two actions into signals. A folder check
 * leaves as validateLibraryPathWithUpid with the identifier still as text, and its outcome comes
 * back through setError into the error property. An add request is parsed first and leaves as
 * installLibraryByUpid with a typed UPID and a local path.
 */
#pragma once

#include "commons/UPID.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// The library dialog: the product's name, the chosen folder's check and the request to add it.
class ContentInstallationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(QString productName READ productName WRITE setProductName NOTIFY productNameChanged)
public:
    explicit ContentInstallationViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    QString error() const { return m_error; }
    QString productName() const { return m_productName; }
    void setError(const QString& error);
    void setProductName(const QString& name);

public slots:
    void validatePathForUpid(const QString& upid, const QUrl& path) { emit validateLibraryPathWithUpid(upid, path); }
    // An identifier that does not parse is logged and nothing is emitted.
    void addLibraryByUpid(const QString& upid, const QUrl& path);

signals:
    void errorChanged(const QString& error);
    void productNameChanged(const QString& name);
    void validateLibraryPathWithUpid(const QString& upid, const QUrl& path);
    void installLibraryByUpid(const zel::commons::UPID& upid, const QString& path);

private:
    QString m_error;
    QString m_productName;
};

} // namespace zel::cloud::client
