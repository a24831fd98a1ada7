#pragma once

#include "commons/DownloadID.h"
#include "commons/UPID.h"

#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace zel::cloud::client {

// The identifier a view passed as text, or nothing (logged) when it does not parse: the parser's
// exception would otherwise leave a slot and end the process.
std::optional<commons::UPID> upidFromText(const QString& text, const QLoggingCategory& category);
std::optional<commons::DownloadID> downloadIdFromText(const QString& text, const QLoggingCategory& category);

} // namespace zel::cloud::client
