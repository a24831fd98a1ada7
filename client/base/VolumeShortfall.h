#pragma once

#include "StorageInformation.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// One volume with less room than needed.
struct VolumeShortfall {
    QString displayName;
    qint64 needed = 0;
    qint64 available = 0;
};

// Appends the volume to the list when it has less room than needed (a negative count is 0).
void appendShortfall(QList<VolumeShortfall>& shortfalls, const StorageInformation::Volume& volume, qint64 needed);

} // namespace zel::cloud::client
