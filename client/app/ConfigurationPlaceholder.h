#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// Holds the place of the client's configuration, which is built on its own branch: only the
// members the start-up wires, with their defaults, nothing loaded or saved. Deleted when the real
// configuration is merged.
class Configuration : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QUrl downloadLocation() const { return m_downloadLocation; }
    QUrl defaultDownloadLocation() const { return {}; }
    void setDownloadLocation(const QUrl& location)
    {
        if (location != m_downloadLocation) {
            m_downloadLocation = location;
            emit downloadLocationChanged(location);
        }
    }
    bool hideWelcomeScreen() const { return false; }
    QString apiHostname() const { return {}; }
    int apiPort() const { return 443; }
    void setWindowGeometry(const QRect&) {}
    void resetInvalidLocations() {}

signals:
    void downloadLocationChanged(const QUrl& downloadLocation);
    void hideWelcomeScreenChanged(bool hideWelcomeScreen);

private:
    QUrl m_downloadLocation;
};

} // namespace zel::cloud::client
