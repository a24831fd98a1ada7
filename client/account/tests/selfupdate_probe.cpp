// The self-update check in a process of its own, for the tests of its environment switches: builds
// the facade against the development service on 127.0.0.1:<port>, starts the check twice and
// prints its signals and its log lines as they come, then the status and the signal counts.
#include <QCoreApplication>
#include <QLoggingCategory>

#include "ApiSelfUpdateCheck.h"
#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "Configuration.h"
#include "startup/TypeRegistrations.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zel::cloud::client;

namespace {

void printLogLine(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (context.category && std::strcmp(context.category, "SelfUpdate") == 0)
        std::printf("log %s\n", message.toStdString().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QCoreApplication application(argc, argv);
    registerMetaTypes();
    qInstallMessageHandler(printLogLine);
    QLoggingCategory::setFilterRules(QStringLiteral("SelfUpdate.debug=true"));
    Configuration configuration;
    configuration.setApiScheme("http");
    configuration.setApiHostname("127.0.0.1");
    configuration.setApiPort(static_cast<quint16>(std::atoi(argv[1])));
    configuration.setApiAppToken("orvane-dev-application-token");
    VelmoApi api(&configuration);
    ApiSelfUpdateCheck check(api, zel::commons::UPID::fromString("5d0c8a52-6f1e-4c1b-9a37-0b8e2f6d4c19"),
        zel::commons::VersionNumber{1, 9, 1, 0, false}, 1, zel::commons::VersionNumber{10, 0, 0, 0, false});
    int upToDate = 0;
    int started = 0;
    QObject::connect(&check, &SelfUpdateCheck::statusChanged,
        [](SelfUpdateCheck::Status status) { std::printf("status %d\n", int(status)); });
    QObject::connect(&check, &SelfUpdateCheck::upToDate, [&] {
        ++upToDate;
        std::printf("upToDate\n");
    });
    QObject::connect(&check, &SelfUpdateCheck::started, [&] {
        ++started;
        std::printf("started\n");
    });
    check.start();
    check.start();
    std::printf("status %d upToDate %d started %d\n", int(check.status()), upToDate, started);
    std::fflush(stdout);
    api.impl().cancelAllTasks();
    return 0;
}
