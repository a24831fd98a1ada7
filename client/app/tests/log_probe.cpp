// Starts logging as the client does and logs one line of each level, for the logging tests.
#include "app/FileLogging.h"
#include "app/LoggingCategories.h"

#include <QtGlobal>

int main()
{
    zel::cloud::client::setUpLogging();
    qCDebug(zel::cloud::client::logRpcRequestHandler) << "probe debug";
    qInfo("probe info");
    qCWarning(zel::cloud::client::logProductDownload) << "probe warning";
    qCritical("probe critical");
    return 0;
}
