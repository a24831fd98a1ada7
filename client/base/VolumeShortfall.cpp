/*
 * Compares a volume's free bytes with a need: with 100 needed, 100 free adds nothing and -1 free
 * is listed as 0.
 */
#include "VolumeShortfall.h"

#include <algorithm>

namespace zel::cloud::client {

void appendShortfall(QList<VolumeShortfall>& shortfalls, const StorageInformation::Volume& volume, qint64 needed)
{
    const qint64 available = std::max<qint64>(volume.bytesAvailable, 0);
    if (available < needed)
        shortfalls.append({volume.displayName, needed, available});
}

} // namespace zel::cloud::client
