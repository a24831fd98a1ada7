#include "DataSize.h"

namespace zel::cloud::client {

QString formatDataSize(qint64 bytes)
{
    // A signed 64-bit count stays below 8 EB, so the list never runs out.
    static const char* const units[] = {"Bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < 6) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', 0) + QChar(0x00A0) + QLatin1String(units[unit]);
}

} // namespace zel::cloud::client
