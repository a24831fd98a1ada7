#pragma once

#include <QString>

#include <optional>

namespace zel::cloud::client::selfupdatehelper {

// The client's process id as the first argument gives it: a whole decimal number from 1 to
// 4294967295, nothing else (a text read as 0 would let the wait succeed while the client runs).
std::optional<quint32> parseProcessId(const QString& text);

// The usage line's last item.
inline constexpr char kUsageArguments[] = " <pid> <installerPath> <installPath> <packageVersion>";

} // namespace zel::cloud::client::selfupdatehelper
