/*
 * Gives the settings their starting values and carries out each write. The constructor takes
 * values from build macros, the default folders and fixed literals; after that every setter passes
 * its member, the new value and its change signal to assign. The two VST setters first compare the
 * request with the other folder. resetInvalidLocations works through the public getters and
 * setters, so a repaired folder is announced like a write by the user.
 */
#include "Configuration.h"

#include "DefaultLocations.h"
#include "BaseLoggingCategories.h"

#include <QFileInfo>

#ifndef ORVANE_API_APP_TOKEN
// Used only when the build defines no token; the constructor's QStringLiteral needs a string
// literal here to compile.
#define ORVANE_API_APP_TOKEN ""
#endif

namespace zel::cloud::client {

namespace {

// A location is valid when something exists at its local path; an empty URL never is.
bool locationExists(const QUrl& location)
{
    // A URL with another scheme, such as http, has no local path and so counts as missing too.
    const QString path = location.toLocalFile();
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

// Members left out of this list (proxy address, language, QML path, last user name, additional
// identifiers) start empty through their own constructors. The folders are taken as the system
// reports them, without a check that they exist.
Configuration::Configuration(QObject* parent)
    : QObject(parent)
    , m_apiHostname(QStringLiteral(ORVANE_API_HOST))
    , m_apiScheme(QStringLiteral(ORVANE_API_SCHEME))
    , m_websocketUrl(QStringLiteral(ORVANE_WEBSOCKET_URL))
    , m_apiAppToken(QStringLiteral(ORVANE_API_APP_TOKEN))
    , m_apiPort(ORVANE_API_PORT)
    , m_downloadLocation(defaultDownloadLocation())
    , m_appLocation(defaultAppLocation())
    , m_contentLocation(defaultContentLocation())
    , m_rtasLocation(defaultRtasLocation())
    , m_vstLocation(defaultVstLocation())
    , m_vst64Location(defaultVst64Location())
    , m_deleteDownloads(true)
    , m_useQmlPath(false)
    , m_hideWelcomeScreen(false)
    , m_firstInstallationConfirmed(false)
    , m_windowGeometry(0, 0, 900, 750)
    , m_logToFile(true)
    , m_listViewStyle(0)
{
}

// T is deduced from both the field and the value, so the two must have the same type. Signal is a
// separate parameter because some signals take a reference and others a plain value.
template <typename T, typename Signal>
void Configuration::assign(T& field, const T& value, Signal changed)
{
    // Stops change loops: when a handler writes the received value back, the second call ends here
    // without a signal.
    if (field == value)
        return;
    // Stored before the signal, so a directly connected handler that calls the getter already sees
    // the new value.
    field = value;
    emit(this->*changed)(field);
}

void Configuration::setApiHostname(const QString& value) { assign(m_apiHostname, value, &Configuration::apiHostnameChanged); }
void Configuration::setApiScheme(const QString& value) { assign(m_apiScheme, value, &Configuration::apiSchemeChanged); }
void Configuration::setWebsocketUrl(const QString& value) { assign(m_websocketUrl, value, &Configuration::websocketUrlChanged); }
void Configuration::setApiAppToken(const QString& value) { assign(m_apiAppToken, value, &Configuration::apiAppTokenChanged); }
void Configuration::setApiPort(quint16 value) { assign(m_apiPort, value, &Configuration::apiPortChanged); }
void Configuration::setProxyAddress(const QString& value) { assign(m_proxyAddress, value, &Configuration::proxyAddressChanged); }
void Configuration::setApiLanguage(const QString& value) { assign(m_apiLanguage, value, &Configuration::apiLanguageChanged); }

void Configuration::setDownloadLocation(const QUrl& value)
{
    assign(m_downloadLocation, value, &Configuration::downloadLocationChanged);
}

void Configuration::setAppLocation(const QUrl& value) { assign(m_appLocation, value, &Configuration::appLocationChanged); }

void Configuration::setContentLocation(const QUrl& value)
{
    assign(m_contentLocation, value, &Configuration::contentLocationChanged);
}

void Configuration::setRtasLocation(const QUrl& value) { assign(m_rtasLocation, value, &Configuration::rtasLocationChanged); }

void Configuration::setVstLocation(const QUrl& value)
{
    // The comparison uses the 64-bit folder as it is now, so two calls cannot swap the folders.
    // With 32-bit A and 64-bit B, setVstLocation(B) stores the 32-bit default, and a following
    // setVst64Location(A) stores A.
    assign(m_vstLocation, value == m_vst64Location ? defaultVstLocation() : value, &Configuration::vstLocationChanged);
}

void Configuration::setVst64Location(const QUrl& value)
{
    // Mirrors setVstLocation, with the roles of the two folders exchanged.
    assign(m_vst64Location, value == m_vstLocation ? defaultVst64Location() : value,
        &Configuration::vst64LocationChanged);
}

void Configuration::setDeleteDownloads(bool value) { assign(m_deleteDownloads, value, &Configuration::deleteDownloadsChanged); }
void Configuration::setUseQmlPath(bool value) { assign(m_useQmlPath, value, &Configuration::useQmlPathChanged); }
void Configuration::setQmlPath(const QUrl& value) { assign(m_qmlPath, value, &Configuration::qmlPathChanged); }

void Configuration::setHideWelcomeScreen(bool value)
{
    assign(m_hideWelcomeScreen, value, &Configuration::hideWelcomeScreenChanged);
}

void Configuration::setFirstInstallationConfirmed(bool value)
{
    assign(m_firstInstallationConfirmed, value, &Configuration::firstInstallationConfirmedChanged);
}

void Configuration::setWindowGeometry(const QRect& value)
{
    assign(m_windowGeometry, value, &Configuration::windowGeometryChanged);
}

void Configuration::setLogToFile(bool value) { assign(m_logToFile, value, &Configuration::logToFileChanged); }
void Configuration::setListViewStyle(int value) { assign(m_listViewStyle, value, &Configuration::listViewStyleChanged); }

void Configuration::setLastLoggedInUsername(const QString& value)
{
    assign(m_lastLoggedInUsername, value, &Configuration::lastLoggedInUsernameChanged);
}

void Configuration::setAdditionalOwnedUpids(const QString& value)
{
    assign(m_additionalOwnedUpids, value, &Configuration::additionalOwnedUpidsChanged);
}

void Configuration::resetInvalidLocations()
{
    // One row per checked folder: how to read it, how to write it, where its default comes from
    // and what to log.
    struct Check {
        QUrl (Configuration::*current)() const;
        void (Configuration::*set)(const QUrl&);
        QUrl (*fallback)();
        const char* message;
    };
    static const Check checks[] = {
        {&Configuration::downloadLocation, &Configuration::setDownloadLocation, &defaultDownloadLocation,
            "Download location set to default "},
        {&Configuration::appLocation, &Configuration::setAppLocation, &defaultAppLocation, "App location set to default "},
        {&Configuration::contentLocation, &Configuration::setContentLocation, &defaultContentLocation,
            "Content location set to default "},
        {&Configuration::vstLocation, &Configuration::setVstLocation, &defaultVstLocation, "VST location set to default "},
        {&Configuration::vst64Location, &Configuration::setVst64Location, &defaultVst64Location,
            "VST 64 location set to default "},
    };
    // Rows run in order, so the 32-bit VST folder has its final value before the 64-bit one is
    // checked and set.
    for (const Check& check : checks) {
        if (locationExists((this->*check.current)()))
            continue;
        (this->*check.set)(check.fallback());
        // Logged even when the missing folder already was the default; in that case the setter
        // changes nothing and emits no signal.
        qCDebug(logProductDownload).noquote().nospace() << check.message << (this->*check.current)().toLocalFile();
    }
}

} // namespace zel::cloud::client
