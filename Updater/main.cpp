// Upshift's process entry: finishes a self-update that the client started.
#include "CommandLine.h"
#include "HelperApplication.h"
#include "MetaTypes.h"

#include "gp/Library.h"

#include <QDebug>

using namespace zel::cloud::client::selfupdatehelper;

namespace {

int run(int& argc, char** argv)
{
    // A process id that is not a whole number would be read as 0, whose wait succeeds at once
    // while the client may still run: it is a usage error like a missing argument.
    if (argc < 5 || !parseProcessId(QString::fromLocal8Bit(argv[1]))) {
        qDebug().noquote() << "Usage: " << QString::fromLocal8Bit(argv[0]) << kUsageArguments;
        return -1;
    }
    registerMetaTypes();
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Upshift"));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    HelperApplication application(argc, argv);
    return application.exec();
}

} // namespace

int main(int argc, char** argv)
{
    ZEL::GP::setLanguage(nullptr);
    ZEL::GP::initialize(ZEL::GP::fourCC("Upda"), "Upshift", 0x2030000, 0xF0002);
    int exitCode = -1;
    try {
        exitCode = run(argc, argv);
    } catch (...) {
        ZEL::GP::terminate();
        throw;
    }
    ZEL::GP::terminate();
    return exitCode;
}
