// The client's process entry.
#include "logging/FileLogging.h"
#include "ClientBuildSettings.h"
#include "startup/ClientApplication.h"
#include "startup/ClientFolders.h"
#include "startup/ProcessStart.h"
#include "startup/TypeRegistrations.h"

#include <QThreadPool>

using zel::cloud::client::ClientApplication;

namespace {

// Qt's behaviour of always activating a window: the client's window comes to the front even when
// another application is in front.
void alwaysActivateWindows()
{
    using SetActivationBehavior = void (*)(int);
    // The lookup gives null when the platform plugin does not offer the function, and nothing
    // happens then. It needs the application object, so run calls this after creating it.
    if (auto function = reinterpret_cast<SetActivationBehavior>(
            QGuiApplication::platformFunction("WindowsSetWindowActivationBehavior")))
        function(1);
}

int run(int& argc, char** argv)
{
    zel::cloud::client::removeLegacySettingsFile();
    zel::cloud::client::registerMetaTypes();
    zel::cloud::client::registerQmlTypes();
    zel::cloud::client::setUpLogging();
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(zel::cloud::client::kOrganizationDomain));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    // Qt reads this attribute while the application object is being built, so it has to be set
    // before that.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    ClientApplication application(argc, argv);
    alwaysActivateWindows();
    // Another instance is already the primary one, so this process ends with success and never
    // enters the event loop.
    if (!application.isPrimaryInstance())
        return 0;
    const int exitCode = application.exec();
    // Drops tasks that have not started, then waits without a time limit for the running ones,
    // while the application object still exists.
    QThreadPool::globalInstance()->clear();
    QThreadPool::globalInstance()->waitForDone(-1);
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    zel::cloud::client::initializePlatformLibrary();
    int exitCode = 1;
    try {
        exitCode = run(argc, argv);
    } catch (...) {
        // By now unwinding has destroyed the objects of run, so the platform library outlives them
        // on this path as well.
        zel::cloud::client::shutDownPlatformLibrary();
        throw;
    }
    zel::cloud::client::shutDownPlatformLibrary();
    return exitCode;
}
