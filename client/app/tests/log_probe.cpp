// Starts logging as the client does and logs one line of each level (the fatal one when asked
// with the argument "fatal"), for the logging tests.
#include "logging/FileLogging.h"
#include "AccountLoggingCategories.h"
#include "BaseLoggingCategories.h"

#include <QByteArray>
#include <QtGlobal>

int main(int argc, char** argv)
{
    zel::cloud::client::setUpLogging();
    qCDebug(zel::cloud::client::logRpcRequestHandler) << "probe debug";
    qInfo("probe info");
    qCWarning(zel::cloud::client::logProductDownload) << "probe warning";
    qCritical("probe critical");
    if (argc > 1 && QByteArray(argv[1]) == "fatal")
        qFatal("probe fatal");
    return 0;
}
