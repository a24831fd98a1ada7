#pragma once

#include <QCoreApplication>
#include <QSettings>

#include <cstdlib>
#include <memory>

// The client's settings store as the client makes it (default constructor, organisation and
// application names), in the current test's own XDG_CONFIG_HOME. Qt reads that folder only once
// per process, so each test points the user scope at its own folder again.
inline std::unique_ptr<QSettings> clientSettingsStore()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")));
    return std::make_unique<QSettings>();
}
