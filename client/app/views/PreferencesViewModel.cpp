/*
 * Implements the preference setters through one shared routine, so that a value equal to the
 * stored one ends the call without a signal. This is what stops a value from circling between the
 * view model and the connector.
 */
#include "views/PreferencesViewModel.h"

namespace zel::cloud::client {

// `changed` points to one of this class's signals, so the setters differ only in field and signal.
// T is deduced from both field and value, which therefore must have the same type.
template <typename T, typename Signal>
void PreferencesViewModel::assign(T& field, const T& value, Signal changed)
{
    if (field == value)
        return;
    // Stored before the signal, so a slot that calls the getter reads the new value, and one that
    // sets the same value again returns at the comparison.
    field = value;
    emit(this->*changed)(field);
}

void PreferencesViewModel::setDownloadLocation(const QUrl& value)
{
    assign(m_downloadLocation, value, &PreferencesViewModel::downloadLocationChanged);
}

void PreferencesViewModel::setAppLocation(const QUrl& value)
{
    assign(m_appLocation, value, &PreferencesViewModel::appLocationChanged);
}

void PreferencesViewModel::setContentLocation(const QUrl& value)
{
    assign(m_contentLocation, value, &PreferencesViewModel::contentLocationChanged);
}

void PreferencesViewModel::setVstLocation(const QUrl& value)
{
    assign(m_vstLocation, value, &PreferencesViewModel::vstLocationChanged);
}

void PreferencesViewModel::setVst64Location(const QUrl& value)
{
    assign(m_vst64Location, value, &PreferencesViewModel::vst64LocationChanged);
}

void PreferencesViewModel::setUsageDataEnabled(bool value)
{
    assign(m_usageDataEnabled, value, &PreferencesViewModel::usageDataEnabledChanged);
}

void PreferencesViewModel::setHideWelcomeScreen(bool value)
{
    assign(m_hideWelcomeScreen, value, &PreferencesViewModel::hideWelcomeScreenChanged);
}

void PreferencesViewModel::setFirstInstallationConfirmed(bool value)
{
    assign(m_firstInstallationConfirmed, value, &PreferencesViewModel::firstInstallationConfirmedChanged);
}

void PreferencesViewModel::setListViewStyle(ListViewStyle value)
{
    assign(m_listViewStyle, value, &PreferencesViewModel::listViewStyleChanged);
}

void PreferencesViewModel::setLastLoggedInUsername(const QString& value)
{
    assign(m_lastLoggedInUsername, value, &PreferencesViewModel::lastLoggedInUsernameChanged);
}

void PreferencesViewModel::setAdditionalOwnedUpids(const QString& value)
{
    assign(m_additionalOwnedUpids, value, &PreferencesViewModel::additionalOwnedUpidsChanged);
}

} // namespace zel::cloud::client
