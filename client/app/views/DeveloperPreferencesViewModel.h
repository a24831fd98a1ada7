/*
 * Holds a working copy of connection and developer settings that is edited field by field and
 * handed over as a whole. Values enter through the property setters or reset(), changes go out
 * through one signal per field, and saveConfiguration() sends the full set with configApplied. The
 * fields start out empty, so reset() has to run before they reflect the configuration.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// A declaration is enough here, since the header holds just a pointer to it.
class Configuration;

// The connection settings of a developer panel. The client never creates it and nothing follows
// configApplied; it keeps its rules for whoever builds that panel. The token is never logged.
class DeveloperPreferencesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiHostname READ apiHostname WRITE setApiHostname NOTIFY apiHostnameChanged)
    Q_PROPERTY(QString apiScheme READ apiScheme WRITE setApiScheme NOTIFY apiSchemeChanged)
    Q_PROPERTY(QString apiAppToken READ apiAppToken WRITE setApiAppToken NOTIFY apiAppTokenChanged)
    Q_PROPERTY(int apiPort READ apiPort WRITE setApiPort NOTIFY apiPortChanged)
    Q_PROPERTY(QString websocketUrl READ websocketUrl WRITE setWebsocketUrl NOTIFY websocketUrlChanged)
    Q_PROPERTY(bool deleteDownloads READ deleteDownloads WRITE setDeleteDownloads NOTIFY deleteDownloadsChanged)
    Q_PROPERTY(bool useQmlPath READ useQmlPath WRITE setUseQmlPath NOTIFY useQmlPathChanged)
    Q_PROPERTY(QUrl qmlPath READ qmlPath WRITE setQmlPath NOTIFY qmlPathChanged)
public:
    // Keeps the pointer and reads nothing yet; the configuration is not owned and must outlive any
    // later reset() call.
    explicit DeveloperPreferencesViewModel(Configuration* configuration, QObject* parent = nullptr);

    QString apiHostname() const { return m_apiHostname; }
    QString apiScheme() const { return m_apiScheme; }
    QString apiAppToken() const { return m_apiAppToken; }
    int apiPort() const { return m_apiPort; }
    QString websocketUrl() const { return m_websocketUrl; }
    bool deleteDownloads() const { return m_deleteDownloads; }
    bool useQmlPath() const { return m_useQmlPath; }
    QUrl qmlPath() const { return m_qmlPath; }

signals:
    // Carries the whole set at once and is sent on each save, even if nothing changed.
    void configApplied(const QString& apiHostname, const QString& apiScheme, const QString& apiAppToken, int apiPort,
        const QString& websocketUrl, bool deleteDownloads, bool useQmlPath, const QUrl& qmlPath);
    void apiHostnameChanged(const QString& apiHostname);
    void apiSchemeChanged(const QString& apiScheme);
    void apiAppTokenChanged(const QString& apiAppToken);
    void apiPortChanged(int apiPort);
    void websocketUrlChanged(const QString& websocketUrl);
    void deleteDownloadsChanged(bool deleteDownloads);
    void useQmlPathChanged(bool useQmlPath);
    void qmlPathChanged(const QUrl& qmlPath);

public slots:
    // Host, scheme and token are trimmed; a blank result is ignored.
    void setApiHostname(const QString& value);
    void setApiScheme(const QString& value);
    void setApiAppToken(const QString& value);
    // Only 1 to 65534.
    void setApiPort(int value);
    // Taken as given, without trimming; an empty text is stored too and so can clear the address.
    void setWebsocketUrl(const QString& value);
    void setDeleteDownloads(bool value);
    // Independent of the path: switching this leaves m_qmlPath as it is.
    void setUseQmlPath(bool value);
    void setQmlPath(const QUrl& value);
    void saveConfiguration();
    // Copies the configuration's current values in through the setters.
    void reset();

private:
    void assignTrimmed(QString& field, const QString& value, void (DeveloperPreferencesViewModel::*changed)(const QString&));

    Configuration* m_configuration;
    QString m_apiHostname;
    QString m_apiScheme;
    QString m_apiAppToken;
    // 0 means no port has been accepted so far; neither setApiPort() nor reset() puts it back once
    // another is stored.
    int m_apiPort = 0;
    QString m_websocketUrl;
    bool m_deleteDownloads = false;
    bool m_useQmlPath = false;
    QUrl m_qmlPath;
};

} // namespace zel::cloud::client
