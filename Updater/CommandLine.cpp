/*
 * Reads a process id digit by digit, refusing signs, spaces and non-ASCII digits.
 */
#include "CommandLine.h"

namespace zel::cloud::client::selfupdatehelper {

std::optional<quint32> parseProcessId(const QString& text)
{
    // Ten digits reach at most 9999999999, so the 64-bit sum cannot overflow before the range
    // check.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + quint64(c.unicode() - '0');
    }
    if (value == 0 || value > 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(value);
}

} // namespace zel::cloud::client::selfupdatehelper
