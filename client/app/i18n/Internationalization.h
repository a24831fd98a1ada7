#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTranslator;

namespace zel::cloud::client {

class Configuration;

// Switches the interface language while the client runs: installs the translation file
// "VelmoClient_<language>.qm" from the program's folder, records the language for the account
// service and asks every view to translate again. Lives on the GUI thread.
class Internationalization : public QObject {
    Q_OBJECT
public:
    explicit Internationalization(Configuration* configuration, QObject* parent = nullptr);
    ~Internationalization() override;

    // Two or three letters, optionally "_" or "-" and a region of two letters or three digits.
    static bool looksLikeLanguageCode(const QString& language);

public slots:
    // A text that is no language code changes nothing. A language without a translation file
    // leaves the source texts, and still retranslates.
    void changeLanguage(const QString& language);

signals:
    void retranslateUI();

private:
    Configuration* m_configuration;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace zel::cloud::client
