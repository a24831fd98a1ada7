/*
 * Checks a language code, passes its short form to the configuration, swaps the installed
 * translator and then signals the views.
 */
#include "i18n/Internationalization.h"

#include "Configuration.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QTranslator>

namespace zel::cloud::client {

Internationalization::Internationalization(Configuration* configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(configuration)
{
}

Internationalization::~Internationalization()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

bool Internationalization::looksLikeLanguageCode(const QString& language)
{
    // Accepts "de", "pt_BR" and "es-419"; rejects "english" and anything with a path separator.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2,3}([_-]([A-Za-z]{2}|[0-9]{3}))?$"));
    return code.match(language).hasMatch();
}

void Internationalization::changeLanguage(const QString& language)
{
    qDebug() << "changeLanguage" << language;
    // The code becomes part of a file name and of the service's requests.
    if (!looksLikeLanguageCode(language)) {
        qWarning() << "Language code rejected:" << language;
        return;
    }

    // The configuration lives on the worker thread; this does not wait for the setter.
    Configuration* configuration = m_configuration;
    // "pt_BR" is recorded as "pt".
    const QString apiLanguage = language.left(2);
    // Captures copies and not this, because the call may run on the other thread after this method
    // has returned.
    QMetaObject::invokeMethod(configuration, [configuration, apiLanguage] { configuration->setApiLanguage(apiLanguage); });

    // Removed first, so texts missing from the new file do not appear in the previous language.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_translator = std::make_unique<QTranslator>();
    // Qt also tries shorter names: without a "pt_BR" file it looks for "VelmoClient_pt.qm".
    if (m_translator->load(QStringLiteral("VelmoClient_") + language, QCoreApplication::applicationDirPath()))
        QCoreApplication::installTranslator(m_translator.get());
    emit retranslateUI();
}

} // namespace zel::cloud::client
