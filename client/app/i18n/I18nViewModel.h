#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The QML side of the language switch ("backend.i18n"). Every translated QML text appends
// workaroundString, so changing it makes QML evaluate the texts again after a switch.
class I18nViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString workaroundString READ workaroundString NOTIFY workaroundStringChanged)
public:
    explicit I18nViewModel(QObject* parent = nullptr);

    QString workaroundString() const { return m_workaroundString; }

public slots:
    // Emits languageChanged with the language trimmed of surrounding blanks.
    void changeLanguage(const QString& language);
    // Sets workaroundString to one blank and back to empty.
    void retranslateUI();

signals:
    void workaroundStringChanged(const QString& workaroundString);
    void languageChanged(const QString& newLanguage);

private:
    void setWorkaroundString(const QString& value);

    QString m_workaroundString;
};

} // namespace zel::cloud::client
