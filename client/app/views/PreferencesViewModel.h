/*
 * Holds the views' copy of each user setting, with a getter, a setter slot and a change signal per
 * property. A write from a view and a value brought in by the connector take the same setter, and
 * both leave through the change signal if they differ from what is stored. The class neither saves
 * nor checks values and has no lock, so it is to be used on the thread it lives on.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace zel::cloud::client {

// The user's settings as the views see them ("backend.preferences"); PreferencesViewModelConnector
// keeps them equal with Configuration. Each setter stores and emits only on a change.
class PreferencesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl downloadLocation READ downloadLocation WRITE setDownloadLocation NOTIFY downloadLocationChanged)
    Q_PROPERTY(QUrl appLocation READ appLocation WRITE setAppLocation NOTIFY appLocationChanged)
    Q_PROPERTY(QUrl contentLocation READ contentLocation WRITE setContentLocation NOTIFY contentLocationChanged)
    Q_PROPERTY(QUrl vstLocation READ vstLocation WRITE setVstLocation NOTIFY vstLocationChanged)
    Q_PROPERTY(QUrl vst64Location READ vst64Location WRITE setVst64Location NOTIFY vst64LocationChanged)
    Q_PROPERTY(bool usageDataEnabled READ usageDataEnabled WRITE setUsageDataEnabled NOTIFY usageDataEnabledChanged)
    Q_PROPERTY(bool hideWelcomeScreen READ hideWelcomeScreen WRITE setHideWelcomeScreen NOTIFY hideWelcomeScreenChanged)
    Q_PROPERTY(bool firstInstallationConfirmed READ firstInstallationConfirmed WRITE setFirstInstallationConfirmed
            NOTIFY firstInstallationConfirmedChanged)
    Q_PROPERTY(ListViewStyle listViewStyle READ listViewStyle WRITE setListViewStyle NOTIFY listViewStyleChanged)
    Q_PROPERTY(QString lastLoggedInUsername READ lastLoggedInUsername WRITE setLastLoggedInUsername
            NOTIFY lastLoggedInUsernameChanged)
    Q_PROPERTY(QString additionalOwnedUpids READ additionalOwnedUpids WRITE setAdditionalOwnedUpids
            NOTIFY additionalOwnedUpidsChanged)
public:
    // The integer Configuration stores.
    enum ListViewStyle {
        // The numbers are fixed because the connector casts between this enum and the setting:
        // List goes out as 1, and a stored 0 comes back as Card. Renumbering would change the
        // meaning of values already stored.
        Card = 0,
        List = 1
    };
    Q_ENUM(ListViewStyle)

    explicit PreferencesViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    // The getters return copies, which is cheap for QUrl and QString because they share their data
    // implicitly.
    QUrl downloadLocation() const { return m_downloadLocation; }
    QUrl appLocation() const { return m_appLocation; }
    QUrl contentLocation() const { return m_contentLocation; }
    QUrl vstLocation() const { return m_vstLocation; }
    QUrl vst64Location() const { return m_vst64Location; }
    bool usageDataEnabled() const { return m_usageDataEnabled; }
    bool hideWelcomeScreen() const { return m_hideWelcomeScreen; }
    bool firstInstallationConfirmed() const { return m_firstInstallationConfirmed; }
    ListViewStyle listViewStyle() const { return m_listViewStyle; }
    QString lastLoggedInUsername() const { return m_lastLoggedInUsername; }
    QString additionalOwnedUpids() const { return m_additionalOwnedUpids; }

public slots:
    // A setter takes exactly the parameter type of its change signal. The connector's keepEqual()
    // deduces one ViewValue from both and would not compile if they differed.
    void setDownloadLocation(const QUrl& value);
    void setAppLocation(const QUrl& value);
    void setContentLocation(const QUrl& value);
    void setVstLocation(const QUrl& value);
    void setVst64Location(const QUrl& value);
    void setUsageDataEnabled(bool value);
    void setHideWelcomeScreen(bool value);
    void setFirstInstallationConfirmed(bool value);
    // Written with its full scope because moc records parameter types as text, and the name has to
    // resolve outside this class too.
    void setListViewStyle(zel::cloud::client::PreferencesViewModel::ListViewStyle value);
    void setLastLoggedInUsername(const QString& value);
    void setAdditionalOwnedUpids(const QString& value);
    // Asks the main form to open the preferences panel; reachable by name for the automation.
    void showPreferences() { emit showPreferencesRequested(); }

signals:
    // With the connector in place, an emission is also a write to Configuration, or to the
    // telemetry back end for the usage-data switch. Emit these only after a real change.
    void downloadLocationChanged(const QUrl& downloadLocation);
    void appLocationChanged(const QUrl& appLocation);
    void contentLocationChanged(const QUrl& contentLocation);
    void vstLocationChanged(const QUrl& vstLocation);
    void vst64LocationChanged(const QUrl& vst64Location);
    void usageDataEnabledChanged(bool usageDataEnabled);
    void hideWelcomeScreenChanged(bool hideWelcomeScreen);
    void firstInstallationConfirmedChanged(bool firstInstallationConfirmed);
    void listViewStyleChanged(zel::cloud::client::PreferencesViewModel::ListViewStyle listViewStyle);
    void lastLoggedInUsernameChanged(const QString& lastLoggedInUsername);
    void additionalOwnedUpidsChanged(const QString& additionalOwnedUpids);
    void showPreferencesRequested();

private:
    // Defined in the source file, so setters that use it have to be implemented there and not
    // inline here.
    template <typename T, typename Signal>
    void assign(T& field, const T& value, Signal changed);

    QUrl m_downloadLocation;
    QUrl m_appLocation;
    QUrl m_contentLocation;
    QUrl m_vstLocation;
    QUrl m_vst64Location;
    // These defaults are what a view reads until the connector copies the real settings. A setting
    // equal to its default, such as false here, emits nothing during that copy.
    bool m_usageDataEnabled = false;
    bool m_hideWelcomeScreen = false;
    bool m_firstInstallationConfirmed = false;
    ListViewStyle m_listViewStyle = Card;
    QString m_lastLoggedInUsername;
    QString m_additionalOwnedUpids;
};

} // namespace zel::cloud::client
