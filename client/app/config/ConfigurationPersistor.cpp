/*
 * Copies settings between the QSettings store and the Configuration object in both directions. The
 * load methods pass each property's current value to read() as the fallback and hand the result to
 * the setter; in the other direction a change signal reaches a save slot, which stores the value
 * through write(). The key texts are repeated in the load and save code and must stay equal, or a
 * saved value is not found again. If loading runs with the signals already connected, a setter
 * that announces a change causes the loaded value to be written back.
 */
#include "config/ConfigurationPersistor.h"

#include "Configuration.h"

#include <gp/RegistryKey.h>

#include <QSettings>

#include <limits>

namespace zel::cloud::client {

ConfigurationPersistor::ConfigurationPersistor(QSettings* store, Configuration* configuration, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_configuration(configuration)
{
}

// T is deduced from the getter's return type in the load methods, so changing a getter's type also
// changes what a stored value is converted to.
template <typename T>
T ConfigurationPersistor::read(const QString& key, const T& current) const
{
    // For a missing key the store hands back this fallback, which already has type T and so passes
    // the next test unchanged.
    QVariant value = m_store->value(key, QVariant::fromValue(current));
    if (value.userType() == qMetaTypeId<T>())
        return value.value<T>();
    // An INI file gives plain values back as text, so "true" is converted to a bool here. A failed
    // conversion does not fall back to the current value: "abc" for an int gives 0.
    if (!value.convert(qMetaTypeId<T>()))
        return T{};
    return value.value<T>();
}

// The port needs its own range check. This specialisation must stay above the first use of read()
// with a quint16, which the language requires.
template <>
quint16 ConfigurationPersistor::read<quint16>(const QString& key, const quint16& current) const
{
    bool ok = false;
    // A stored 443 is returned as 443. Text such as "abc" clears ok and gives 0; 70000 converts
    // but exceeds 65535, so it also gives 0 where a plain cast would give 4464.
    const uint port = m_store->value(key, current).toUInt(&ok);
    // A number outside the 16-bit range cannot be converted; it must not wrap into another port.
    return ok && port <= std::numeric_limits<quint16>::max() ? static_cast<quint16>(port) : quint16{0};
}

// QSettings keeps the change in memory and writes it to permanent storage later, so a return from
// here does not mean the file is updated.
void ConfigurationPersistor::write(const QString& key, const QVariant& value)
{
    m_store->setValue(key, value);
}

// Properties are set one after another, so a listener called directly by an early setter may still
// see the old values of the later ones.
void ConfigurationPersistor::loadConfiguration()
{
    Configuration& c = *m_configuration;
    c.setApiLanguage(read(QStringLiteral("ApiLanguage"), c.apiLanguage()));
    c.setDownloadLocation(read(QStringLiteral("DownloadLocation"), c.downloadLocation()));
    c.setAppLocation(read(QStringLiteral("AppLocation"), c.appLocation()));
    c.setContentLocation(read(QStringLiteral("ContentLocation"), c.contentLocation()));
    c.setRtasLocation(read(QStringLiteral("RTASLocation"), c.rtasLocation()));
    c.setVstLocation(read(QStringLiteral("VSTLocation"), c.vstLocation()));
    c.setVst64Location(read(QStringLiteral("VST64Location"), c.vst64Location()));
    c.setHideWelcomeScreen(read(QStringLiteral("HideWelcomeScreen"), c.hideWelcomeScreen()));
    c.setFirstInstallationConfirmed(read(QStringLiteral("FirstInstallationConfirmed"), c.firstInstallationConfirmed()));
    c.setWindowGeometry(read(QStringLiteral("WindowGeometry"), c.windowGeometry()));
    c.setLogToFile(read(QStringLiteral("LogToFile"), c.logToFile()));
    c.setListViewStyle(read(QStringLiteral("ListViewStyle"), c.listViewStyle()));
    c.setLastLoggedInUsername(read(QStringLiteral("LastLoggedInUsername"), c.lastLoggedInUsername()));
    c.setAdditionalOwnedUpids(read(QStringLiteral("AdditionalOwnedUpids"), c.additionalOwnedUpids()));
}

// Shares no key with loadConfiguration(), so neither load reads the other's entries.
void ConfigurationPersistor::loadDeveloperConfiguration()
{
    Configuration& c = *m_configuration;
    c.setApiHostname(read(QStringLiteral("ApiHost"), c.apiHostname()));
    c.setApiScheme(read(QStringLiteral("ApiScheme"), c.apiScheme()));
    c.setWebsocketUrl(read(QStringLiteral("WebsocketUrl"), c.websocketUrl()));
    c.setApiAppToken(read(QStringLiteral("ApiAppToken"), c.apiAppToken()));
    c.setApiPort(read(QStringLiteral("ApiPort"), c.apiPort()));
    c.setProxyAddress(read(QStringLiteral("ProxyAddress"), c.proxyAddress()));
    c.setDeleteDownloads(read(QStringLiteral("DeleteDownloads"), c.deleteDownloads()));
    c.setUseQmlPath(read(QStringLiteral("UseQmlPath"), c.useQmlPath()));
    c.setQmlPath(read(QStringLiteral("QmlPath"), c.qmlPath()));
}

// Call this once: the connections are not marked unique, so a second call would make each change
// run its save slot twice. Qt drops the connections when either object is destroyed.
void ConfigurationPersistor::connectSaveSlots()
{
    const Configuration* c = m_configuration;
    using P = ConfigurationPersistor;
    using C = Configuration;
    connect(c, &C::apiHostnameChanged, this, &P::saveApiHostname);
    connect(c, &C::apiSchemeChanged, this, &P::saveApiScheme);
    connect(c, &C::apiPortChanged, this, &P::saveApiPort);
    connect(c, &C::apiLanguageChanged, this, &P::saveApiLanguage);
    connect(c, &C::downloadLocationChanged, this, &P::saveDownloadLocation);
    connect(c, &C::appLocationChanged, this, &P::saveAppLocation);
    connect(c, &C::contentLocationChanged, this, &P::saveContentLocation);
    connect(c, &C::vstLocationChanged, this, &P::saveVstLocation);
    connect(c, &C::vst64LocationChanged, this, &P::saveVst64Location);
    connect(c, &C::deleteDownloadsChanged, this, &P::saveDeleteDownloads);
    connect(c, &C::useQmlPathChanged, this, &P::saveUseQmlPath);
    connect(c, &C::qmlPathChanged, this, &P::saveQmlPath);
    connect(c, &C::hideWelcomeScreenChanged, this, &P::saveHideWelcomeScreen);
    connect(c, &C::firstInstallationConfirmedChanged, this, &P::saveFirstInstallationConfirmed);
    connect(c, &C::windowGeometryChanged, this, &P::saveWindowGeometry);
    connect(c, &C::logToFileChanged, this, &P::saveLogToFile);
    connect(c, &C::listViewStyleChanged, this, &P::saveListViewStyle);
    connect(c, &C::lastLoggedInUsernameChanged, this, &P::saveLastLoggedInUsername);
    connect(c, &C::additionalOwnedUpidsChanged, this, &P::saveAdditionalOwnedUpids);
}

// The key is "ApiHost", not the property's name; loadDeveloperConfiguration() reads the same text.
void ConfigurationPersistor::saveApiHostname(const QString& value) { write(QStringLiteral("ApiHost"), value); }
void ConfigurationPersistor::saveApiScheme(const QString& value) { write(QStringLiteral("ApiScheme"), value); }
void ConfigurationPersistor::saveWebsocketUrl(const QString& value) { write(QStringLiteral("WebsocketUrl"), value); }
// As a 32-bit integer the port is stored as a plain number; QSettings would serialise a 16-bit
// type into an encoded variant in an INI file.
void ConfigurationPersistor::saveApiPort(quint16 value) { write(QStringLiteral("ApiPort"), static_cast<qint32>(value)); }
void ConfigurationPersistor::saveApiLanguage(const QString& value) { write(QStringLiteral("ApiLanguage"), value); }
// A QUrl is stored together with its type, so it comes back as a QUrl and read() returns it
// without conversion.
void ConfigurationPersistor::saveDownloadLocation(const QUrl& value) { write(QStringLiteral("DownloadLocation"), value); }
void ConfigurationPersistor::saveAppLocation(const QUrl& value) { write(QStringLiteral("AppLocation"), value); }
void ConfigurationPersistor::saveContentLocation(const QUrl& value) { write(QStringLiteral("ContentLocation"), value); }
void ConfigurationPersistor::saveRtasLocation(const QUrl& value) { write(QStringLiteral("RTASLocation"), value); }
void ConfigurationPersistor::saveVstLocation(const QUrl& value) { write(QStringLiteral("VSTLocation"), value); }
void ConfigurationPersistor::saveVst64Location(const QUrl& value) { write(QStringLiteral("VST64Location"), value); }
void ConfigurationPersistor::saveDeleteDownloads(bool value) { write(QStringLiteral("DeleteDownloads"), value); }
void ConfigurationPersistor::saveUseQmlPath(bool value) { write(QStringLiteral("UseQmlPath"), value); }
void ConfigurationPersistor::saveQmlPath(const QUrl& value) { write(QStringLiteral("QmlPath"), value); }
void ConfigurationPersistor::saveHideWelcomeScreen(bool value) { write(QStringLiteral("HideWelcomeScreen"), value); }

void ConfigurationPersistor::saveFirstInstallationConfirmed(bool value)
{
    write(QStringLiteral("FirstInstallationConfirmed"), value);
}

void ConfigurationPersistor::saveWindowGeometry(const QRect& value) { write(QStringLiteral("WindowGeometry"), value); }
void ConfigurationPersistor::saveLogToFile(bool value) { write(QStringLiteral("LogToFile"), value); }
void ConfigurationPersistor::saveListViewStyle(int value) { write(QStringLiteral("ListViewStyle"), static_cast<qint32>(value)); }

// The settings store is written first, so the name is kept there even when the registry key cannot
// be opened.
void ConfigurationPersistor::saveLastLoggedInUsername(const QString& value)
{
    write(QStringLiteral("LastLoggedInUsername"), value);
    // Qt keeps its settings in the registry on Windows, where the telemetry reads the name; here
    // the settings are an INI file, so the value goes to the registry store as well.
    ZEL::GP::RegistryKey key;
    if (ZEL::GP::openMakerRegistryKey(key, "Orvane", 15))
        key.setString("LastLoggedInUsername", value.toStdString());
}

void ConfigurationPersistor::saveAdditionalOwnedUpids(const QString& value)
{
    write(QStringLiteral("AdditionalOwnedUpids"), value);
}

// Has no change signal in connectSaveSlots(), so it must be called directly; neither load method
// reads this key.
void ConfigurationPersistor::saveExecutablePath(const QString& path) { write(QStringLiteral("ExecutablePath"), path); }

} // namespace zel::cloud::client
