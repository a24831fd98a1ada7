#pragma once

#include <QString>
#include <QtGlobal>

namespace zel::cloud::client {

// A byte count for people: divided by 1024 while it is at least 1024, no decimals, a no-break space
// and the unit ("Bytes", "kB", "MB", "GB", "TB", "PB", "EB").
QString formatDataSize(qint64 bytes);

} // namespace zel::cloud::client
