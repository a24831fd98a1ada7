#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

class QSettings;

namespace zel::cloud::client {

class Configuration;

// Loads the configuration from the client's settings store and writes each value back under its
// key. Owns neither the store nor the configuration; lives on their (worker) thread.
class ConfigurationPersistor : public QObject {
    Q_OBJECT
public:
    ConfigurationPersistor(QSettings* store, Configuration* configuration, QObject* parent = nullptr);

    // Connects the configuration's change signals to the save slots of the same name. The
    // application token, the websocket URL, the proxy address and the RTAS folder are never saved.
    void connectSaveSlots();

public slots:
    // The user's settings; a missing key keeps the current value, a value of another type that
    // cannot be converted gives the empty value of the property's type.
    void loadConfiguration();
    // The connection settings and developer switches.
    void loadDeveloperConfiguration();

    void saveApiHostname(const QString& value);
    void saveApiScheme(const QString& value);
    void saveWebsocketUrl(const QString& value);
    void saveApiPort(quint16 value);
    void saveApiLanguage(const QString& value);
    void saveDownloadLocation(const QUrl& value);
    void saveAppLocation(const QUrl& value);
    void saveContentLocation(const QUrl& value);
    void saveRtasLocation(const QUrl& value);
    void saveVstLocation(const QUrl& value);
    void saveVst64Location(const QUrl& value);
    void saveDeleteDownloads(bool value);
    void saveUseQmlPath(bool value);
    void saveQmlPath(const QUrl& value);
    void saveHideWelcomeScreen(bool value);
    void saveFirstInstallationConfirmed(bool value);
    void saveWindowGeometry(const QRect& value);
    void saveLogToFile(bool value);
    void saveListViewStyle(int value);
    void saveLastLoggedInUsername(const QString& value);
    void saveAdditionalOwnedUpids(const QString& value);
    void saveExecutablePath(const QString& path);

private:
    template <typename T>
    T read(const QString& key, const T& current) const;
    void write(const QString& key, const QVariant& value);

    QSettings* m_store;
    Configuration* m_configuration;
};

} // namespace zel::cloud::client
