#include "views/AboutViewModel.h"

#include "LocalFileUrl.h"
#include "gp/Path.h"
#include "ClientBuildSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <random>

namespace zel::cloud::client {

namespace {

QString shuffledTeam(const QString& teamFile)
{
    QFile file(teamFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The separator is a comma with one space: "A, B" gives two names, "A,B" stays one. trimmed()
    // first drops a final line break that would stick to the last name.
    QStringList names = QString::fromUtf8(file.readAll()).trimmed().split(QStringLiteral(", "), Qt::SkipEmptyParts);
    // Parts of blanks only (", , ") are no names either.
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& name) { return name.trimmed().isEmpty(); }),
        names.end());
    std::random_device seed;
    std::mt19937 generator(seed());
    // Position i swaps with a random one from 0 to i, itself included, which gives every order the
    // same chance; with three names, i = 1 draws from 0 to 1 and i = 2 from 0 to 2.
    for (int i = 1; i < names.size(); ++i)
        names.swapItemsAt(i, std::uniform_int_distribution<int>(0, i)(generator));
    return names.join(QStringLiteral(", "));
}

// The folder of the running program in host form, where the aria2c licence is delivered.
QString programFolder()
{
    ZEL::GP::Path executable;
    if (!executable.executablePath())
        return QCoreApplication::applicationDirPath();
    const std::string& text = executable.fullText;
    // The cut keeps the separator: in C:\Apps\client.exe the last one is at 7, so substr(0, 8)
    // gives C:\Apps\.
    const auto separator = text.find_last_of('\\');
    return toLocalFileUrl(separator == std::string::npos ? text : text.substr(0, separator + 1)).toLocalFile();
}

} // namespace

void AboutViewModel::fill(const QString& teamFile)
{
    setVersion(QString::fromLatin1(kApplicationVersion));
    setCopyright(QCoreApplication::translate("About", "Copyright © 2026 Velmora. All rights reserved."));
    setTeam(shuffledTeam(teamFile));
    QString folder = programFolder();
    // A final slash is dropped because the file name below brings its own.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    setAriaLicenseFile(folder + QStringLiteral("/aria2c-license.txt"));
}

void AboutViewModel::setVersion(const QString& version)
{
    if (m_version == version)
        return;
    m_version = version;
    emit versionChanged(version);
}

void AboutViewModel::setCopyright(const QString& copyright)
{
    if (m_copyright == copyright)
        return;
    m_copyright = copyright;
    emit copyrightChanged(copyright);
}

void AboutViewModel::setTeam(const QString& team)
{
    if (m_team == team)
        return;
    m_team = team;
    emit teamChanged(team);
}

void AboutViewModel::setAriaLicenseFile(const QString& ariaLicenseFile)
{
    if (m_ariaLicenseFile == ariaLicenseFile)
        return;
    m_ariaLicenseFile = ariaLicenseFile;
    emit ariaLicenseFileChanged(ariaLicenseFile);
}

} // namespace zel::cloud::client
