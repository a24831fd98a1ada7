/*
 * Relays a language choice as a signal and makes QML evaluate its translated texts again.
 */
#include "i18n/I18nViewModel.h"

#include <QDebug>

namespace zel::cloud::client {

I18nViewModel::I18nViewModel(QObject* parent)
    : QObject(parent)
{
}

void I18nViewModel::changeLanguage(const QString& language)
{
    qDebug() << "changeLanguage" << language;
    emit languageChanged(language.trimmed());
}

void I18nViewModel::retranslateUI()
{
    qDebug() << "retranslateUI";
    // Both steps are needed: the text normally is empty already, and setWorkaroundString() emits
    // nothing for an equal value.
    setWorkaroundString(QStringLiteral(" "));
    setWorkaroundString(QString());
}

void I18nViewModel::setWorkaroundString(const QString& value)
{
    if (m_workaroundString == value)
        return;
    m_workaroundString = value;
    emit workaroundStringChanged(m_workaroundString);
}

} // namespace zel::cloud::client
