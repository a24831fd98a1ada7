#pragma once

#include <QObject>
#include <QString>

namespace zel::cloud::client {

// The texts of the About dialog ("backend.about"), set once before the views load.
class AboutViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(QString copyright READ copyright WRITE setCopyright NOTIFY copyrightChanged)
    Q_PROPERTY(QString team READ team WRITE setTeam NOTIFY teamChanged)
    Q_PROPERTY(QString ariaLicenseFile READ ariaLicenseFile WRITE setAriaLicenseFile NOTIFY ariaLicenseFileChanged)
public:
    explicit AboutViewModel(QObject* parent = nullptr)
        : QObject(parent) {}

    QString version() const { return m_version; }
    QString copyright() const { return m_copyright; }
    QString team() const { return m_team; }
    QString ariaLicenseFile() const { return m_ariaLicenseFile; }

    // Sets the version, the rights notice, the team (the names of the team file in a new random
    // order each time; empty when the file cannot be read) and the host path of the aria2c licence
    // beside the program.
    void fill(const QString& teamFile = QStringLiteral(":/txt/team.txt"));

public slots:
    void setVersion(const QString& version);
    void setCopyright(const QString& copyright);
    void setTeam(const QString& team);
    void setAriaLicenseFile(const QString& ariaLicenseFile);

signals:
    void versionChanged(const QString& version);
    void copyrightChanged(const QString& copyright);
    void teamChanged(const QString& team);
    void ariaLicenseFileChanged(const QString& ariaLicenseFile);
    void showAboutDialog();

private:
    QString m_version;
    QString m_copyright;
    QString m_team;
    QString m_ariaLicenseFile;
};

} // namespace zel::cloud::client
