#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace zel::cloud::client {

// Copies a file, replacing an existing target; true when the copy reported no error.
bool copyOverwriting(const QString& source, const QString& target);

// The names of all entries of the folder a URL names, sorted by name without regard to case.
QStringList listFolder(const QUrl& folder);

} // namespace zel::cloud::client
