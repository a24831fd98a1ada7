/*
 * Declares the settings as Qt properties, each tying a getter, a setter slot and a change signal
 * to one private member, so access by property name and plain C++ calls reach the same value. A
 * write goes from the setter through assign, which stores and signals; a read comes straight from
 * the member. Construction fills in the starting values, and resetInvalidLocations can later
 * correct folders through the same setters. A new setting therefore needs its member, getter,
 * setter, signal and property line together.
 */
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// The client's settings while it runs. Every part reads its values here and follows the change
// signals; ConfigurationPersistor keeps them in the settings store. Lives on the worker thread;
// other threads reach the setters through queued connections. Each setter stores and emits only
// when the value differs.
class Configuration : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiHostname READ apiHostname WRITE setApiHostname NOTIFY apiHostnameChanged)
    Q_PROPERTY(QString apiScheme READ apiScheme WRITE setApiScheme NOTIFY apiSchemeChanged)
    Q_PROPERTY(QString websocketUrl READ websocketUrl WRITE setWebsocketUrl NOTIFY websocketUrlChanged)
    Q_PROPERTY(QString apiAppToken READ apiAppToken WRITE setApiAppToken NOTIFY apiAppTokenChanged)
    Q_PROPERTY(quint16 apiPort READ apiPort WRITE setApiPort NOTIFY apiPortChanged)
    Q_PROPERTY(QString proxyAddress READ proxyAddress WRITE setProxyAddress NOTIFY proxyAddressChanged)
    Q_PROPERTY(QString apiLanguage READ apiLanguage WRITE setApiLanguage NOTIFY apiLanguageChanged)
    Q_PROPERTY(QUrl downloadLocation READ downloadLocation WRITE setDownloadLocation NOTIFY downloadLocationChanged)
    Q_PROPERTY(QUrl appLocation READ appLocation WRITE setAppLocation NOTIFY appLocationChanged)
    Q_PROPERTY(QUrl contentLocation READ contentLocation WRITE setContentLocation NOTIFY contentLocationChanged)
    Q_PROPERTY(QUrl rtasLocation READ rtasLocation WRITE setRtasLocation NOTIFY rtasLocationChanged)
    Q_PROPERTY(QUrl vstLocation READ vstLocation WRITE setVstLocation NOTIFY vstLocationChanged)
    Q_PROPERTY(QUrl vst64Location READ vst64Location WRITE setVst64Location NOTIFY vst64LocationChanged)
    Q_PROPERTY(bool deleteDownloads READ deleteDownloads WRITE setDeleteDownloads NOTIFY deleteDownloadsChanged)
    Q_PROPERTY(bool useQmlPath READ useQmlPath WRITE setUseQmlPath NOTIFY useQmlPathChanged)
    Q_PROPERTY(QUrl qmlPath READ qmlPath WRITE setQmlPath NOTIFY qmlPathChanged)
    Q_PROPERTY(bool hideWelcomeScreen READ hideWelcomeScreen WRITE setHideWelcomeScreen NOTIFY hideWelcomeScreenChanged)
    Q_PROPERTY(bool firstInstallationConfirmed READ firstInstallationConfirmed WRITE setFirstInstallationConfirmed
            NOTIFY firstInstallationConfirmedChanged)
    Q_PROPERTY(QRect windowGeometry READ windowGeometry WRITE setWindowGeometry NOTIFY windowGeometryChanged)
    Q_PROPERTY(bool logToFile READ logToFile WRITE setLogToFile NOTIFY logToFileChanged)
    Q_PROPERTY(int listViewStyle READ listViewStyle WRITE setListViewStyle NOTIFY listViewStyleChanged)
    Q_PROPERTY(QString lastLoggedInUsername READ lastLoggedInUsername WRITE setLastLoggedInUsername
            NOTIFY lastLoggedInUsernameChanged)
    Q_PROPERTY(QString additionalOwnedUpids READ additionalOwnedUpids WRITE setAdditionalOwnedUpids
            NOTIFY additionalOwnedUpidsChanged)

public:
    // Emits nothing and reads no stored settings. Folders are not checked here either;
    // resetInvalidLocations does that for the values present when it is called.
    explicit Configuration(QObject* parent = nullptr);

    // The getters return copies, which later changes do not touch. They take no lock, so they
    // belong on the thread that runs the setters.
    QString apiHostname() const { return m_apiHostname; }
    QString apiScheme() const { return m_apiScheme; }
    QString websocketUrl() const { return m_websocketUrl; }
    QString apiAppToken() const { return m_apiAppToken; }
    quint16 apiPort() const { return m_apiPort; }
    QString proxyAddress() const { return m_proxyAddress; }
    QString apiLanguage() const { return m_apiLanguage; }
    // The locations are URLs, not paths: use toLocalFile() before handing one to file functions. A
    // default can be an empty URL when the platform folder has no host form.
    QUrl downloadLocation() const { return m_downloadLocation; }
    QUrl appLocation() const { return m_appLocation; }
    QUrl contentLocation() const { return m_contentLocation; }
    QUrl rtasLocation() const { return m_rtasLocation; }
    QUrl vstLocation() const { return m_vstLocation; }
    QUrl vst64Location() const { return m_vst64Location; }
    bool deleteDownloads() const { return m_deleteDownloads; }
    bool useQmlPath() const { return m_useQmlPath; }
    QUrl qmlPath() const { return m_qmlPath; }
    bool hideWelcomeScreen() const { return m_hideWelcomeScreen; }
    bool firstInstallationConfirmed() const { return m_firstInstallationConfirmed; }
    QRect windowGeometry() const { return m_windowGeometry; }
    bool logToFile() const { return m_logToFile; }
    int listViewStyle() const { return m_listViewStyle; }
    QString lastLoggedInUsername() const { return m_lastLoggedInUsername; }
    // Kept as plain text exactly as set; this class neither splits nor checks it.
    QString additionalOwnedUpids() const { return m_additionalOwnedUpids; }

    // Sets each of the download, application, content and both VST locations whose folder is
    // missing back to its default (the RTAS folder is not checked).
    void resetInvalidLocations();

public slots:
    // As slots with argument types Qt already knows, the setters can be called through queued
    // connections; a setting of a custom type would have to be registered as a metatype first.
    void setApiHostname(const QString& value);
    void setApiScheme(const QString& value);
    void setWebsocketUrl(const QString& value);
    void setApiAppToken(const QString& value);
    // A wider integer is cut to 16 bits before the comparison: 65616 arrives as 80.
    void setApiPort(quint16 value);
    void setProxyAddress(const QString& value);
    void setApiLanguage(const QString& value);
    void setDownloadLocation(const QUrl& value);
    void setAppLocation(const QUrl& value);
    void setContentLocation(const QUrl& value);
    void setRtasLocation(const QUrl& value);
    // The two VST folders never end up equal: a folder equal to the other one gives the default.
    void setVstLocation(const QUrl& value);
    // The check uses the other folder's value at the time of the call, so the order of two VST
    // calls can change the result.
    void setVst64Location(const QUrl& value);
    void setDeleteDownloads(bool value);
    void setUseQmlPath(bool value);
    void setQmlPath(const QUrl& value);
    void setHideWelcomeScreen(bool value);
    void setFirstInstallationConfirmed(bool value);
    // QRect equality covers position and size, so moving the window from (0, 0) to (10, 0) at an
    // unchanged 900 by 750 also emits.
    void setWindowGeometry(const QRect& value);
    void setLogToFile(bool value);
    void setListViewStyle(int value);
    void setLastLoggedInUsername(const QString& value);
    void setAdditionalOwnedUpids(const QString& value);

signals:
    // Signals are emitted after the member has changed. Text, URL and rectangle arguments refer to
    // the member itself, so if a direct handler sets the property again, handlers called after it
    // receive the newer value; queued handlers get a copy made at emission.
    void apiHostnameChanged(const QString& apiHostname);
    void apiSchemeChanged(const QString& apiScheme);
    void websocketUrlChanged(const QString& websocketUrl);
    void apiAppTokenChanged(const QString& apiAppToken);
    void apiPortChanged(quint16 apiPort);
    void proxyAddressChanged(const QString& proxyAddress);
    void apiLanguageChanged(const QString& apiLanguage);
    void downloadLocationChanged(const QUrl& downloadLocation);
    void appLocationChanged(const QUrl& appLocation);
    void contentLocationChanged(const QUrl& contentLocation);
    void rtasLocationChanged(const QUrl& rtasLocation);
    // Carries the folder that was stored, which is the default rather than the requested one when
    // the request equalled the 64-bit folder.
    void vstLocationChanged(const QUrl& vstLocation);
    void vst64LocationChanged(const QUrl& vst64Location);
    void deleteDownloadsChanged(bool deleteDownloads);
    void useQmlPathChanged(bool useQmlPath);
    void qmlPathChanged(const QUrl& qmlPath);
    void hideWelcomeScreenChanged(bool hideWelcomeScreen);
    void firstInstallationConfirmedChanged(bool firstInstallationConfirmed);
    void windowGeometryChanged(const QRect& windowGeometry);
    void logToFileChanged(bool logToFile);
    void listViewStyleChanged(int listViewStyle);
    void lastLoggedInUsernameChanged(const QString& lastLoggedInUsername);
    void additionalOwnedUpidsChanged(const QString& additionalOwnedUpids);

private:
    // Defined in Configuration.cpp, so only code there can instantiate it; a call from an inline
    // function in this header would not link.
    template <typename T, typename Signal>
    void assign(T& field, const T& value, Signal changed);

    // Members are initialized in this order whatever the constructor's list says, so keep the two
    // in step.
    QString m_apiHostname;
    QString m_apiScheme;
    QString m_websocketUrl;
    QString m_apiAppToken;
    // The number and the flags have no initializer here, so the constructor must set them;
    // otherwise the first assign would compare against an indeterminate value.
    quint16 m_apiPort;
    // Starts as a null string, which Qt treats as equal to an empty one, so setting an empty
    // address first emits nothing.
    QString m_proxyAddress;
    QString m_apiLanguage;
    QUrl m_downloadLocation;
    QUrl m_appLocation;
    QUrl m_contentLocation;
    QUrl m_rtasLocation;
    QUrl m_vstLocation;
    QUrl m_vst64Location;
    bool m_deleteDownloads;
    bool m_useQmlPath;
    // Starts as an empty URL and is independent of m_useQmlPath: setting either one leaves the
    // other as it is.
    QUrl m_qmlPath;
    bool m_hideWelcomeScreen;
    bool m_firstInstallationConfirmed;
    QRect m_windowGeometry;
    bool m_logToFile;
    int m_listViewStyle;
    QString m_lastLoggedInUsername;
    QString m_additionalOwnedUpids;
};

} // namespace zel::cloud::client
