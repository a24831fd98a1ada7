#pragma once

#include "Error.h"

#include "commons/VersionNumber.h"

#include <QString>

namespace zel::cloud::client {

struct InstallableArtifact;
class ProductDownload;

// What the loggers are told of one installation or download.
struct ItemAttributes {
    QString packageName; // the display name without a trailing version
    QString packageVersion; // major.minor.micro
    quint64 sizeInBytes = 0;
    qint32 installerType = 0; // 1 full product, 2 update, 3 content, 0 anything else
    qint32 source = 1; // 2 from install media, else 1

    static ItemAttributes of(const InstallableArtifact& artifact);
    static ItemAttributes of(const ProductDownload& download);
};

// The error's log text, followed by " - " and the details when there are any.
QString failureText(const Error& error);

// Hands one producer signal to a logger: the attributes, then the code (1 enqueued, 2 started,
// 3 succeeded, 4 failed with the text).
template <class Logger>
void reportItem(Logger& logger, const ItemAttributes& item, bool isReinstall, qint32 code, const QString& text = {})
{
    logger.setAttributes(item.packageName, item.packageVersion, item.sizeInBytes, item.installerType,
        isReinstall ? 2 : 1, item.source);
    logger.logEvent(code, text);
}

} // namespace zel::cloud::client
