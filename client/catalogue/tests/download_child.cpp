// A process of its own for the download tests that end their downloader the hard way or give it
// a mount namespace of its own. It signs the demo user in at the development service whose port
// it is given and runs one download into "C:\Downloads", one line on stdout for each thing that
// happens:
//   download_child once <api port> <notification url> <metalink path> <name>
//       one Aria2wDownload; then "outcome ...", "partial 0|1" and "final 0|1"
//   download_child schedule <api port> <notification url> <metalink path> <name> <working folder>
//       the download through AlternativeDownloadScheduler: "progress <done> <total>" lines, then
//       "completed <sha256>" or "failed <text>"
#include "AlternativeDownloadScheduler.h"
#include "Aria2wDownload.h"
#include "CatalogueFakes.h"
#include "ProductDownloadsModel.h"
#include "ProductReinstallationModel.h"
#include "VelmoApi.h"
#include "VelmoApiImpl.h"
#include "Configuration.h"
#include "startup/TypeRegistrations.h"

#include <oslayer/HostPath.h>
#include <zelxml/Init.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace client = zel::cloud::client;

namespace {

// Keeps lines whole when they come from several threads: the scheduler's handlers below run in
// whichever thread emits the signal.
std::mutex outputMutex;

// Flushes after each line, because stdout into a pipe is fully buffered and a process that gets
// killed would take its unwritten lines with it.
void say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Blocks in a local event loop until the login succeeds, fails or 20 seconds pass. Just the
// success handler sets the flag, so a failure and a timeout both give false. The loop is the
// context object of both handlers: the connections end with it and cannot touch these locals after
// the return.
bool signIn(client::VelmoApi& api)
{
    QEventLoop loop;
    bool signedIn = false;
    QObject::connect(&api, &client::VelmoApi::loginResult, &loop, [&] {
        signedIn = true;
        loop.quit();
    });
    QObject::connect(&api, &client::VelmoApi::loginFailure, &loop, [&] { loop.quit(); });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    api.impl().startLogIn(QStringLiteral("demo@velmora.example"), QStringLiteral("demo-password"));
    loop.exec();
    return signedIn;
}

int once(client::VelmoApi& api, cataloguetest::FakeEasyPAL& easyPal, const std::string& metalink, const QString& name)
{
    client::Aria2wDownload download(
        api, easyPal, zel::commons::DownloadID(1),
        [metalink] { return QUrl(QString::fromStdString(metalink)); }, QStringLiteral("C:\\Downloads"), name);
    const client::Aria2wDownload::Outcome outcome = download.run({});
    // Indexed by the number of the outcome's result, so the order here must stay that of the
    // enumeration.
    const char* results[] = {"completed", "paused", "cancelled", "failed"};
    say(std::string("outcome ") + results[int(outcome.result)]);
    say("text " + outcome.error.text.toStdString());
    say("log " + outcome.error.logText.toStdString());
    // The file checks go to the real file system, so the Windows path is turned into the host's
    // path first.
    const QString target = QString::fromStdString(*zel::os::toHostPath("C:\\Downloads"));
    say(std::string("partial ") + (QFileInfo::exists(target + QStringLiteral("/.partial")) ? "1" : "0"));
    say(std::string("final ") + (QFileInfo::exists(target + QLatin1Char('/') + name) ? "1" : "0"));
    // The exit code says that the run came to an end, not that it succeeded; the result is in the
    // "outcome" line.
    return 0;
}

int schedule(client::VelmoApi& api, client::Configuration& configuration, cataloguetest::FakeEasyPAL& easyPal,
    const std::string& metalink, const std::string& name, const QString& workingFolder)
{
    const zel::commons::DownloadID id(1);
    // Registered before the scheduler is asked for it, since enqueue() passes nothing but the
    // identifier.
    easyPal.addDownload(id, metalink, name);
    client::ProductDownloadsModel downloads;
    client::ProductReinstallationModel reinstallation(downloads);
    client::AlternativeDownloadScheduler scheduler(
        workingFolder,
        [&api, &easyPal, workingFolder](const zel::commons::DownloadID& download, std::function<QUrl()> source,
            const QString& folder, const QString& file) {
            // The working folder is set before the download is handed over, so the scheduler gets
            // it ready to run.
            auto made = std::make_shared<client::Aria2wDownload>(api, easyPal, download, std::move(source), folder, file);
            made->setWorkingFolder(workingFolder);
            return made;
        },
        configuration, easyPal, reinstallation);
    using S = client::DownloadScheduler;
    using ID = const zel::commons::DownloadID&;
    // Stays 1 unless a download is verified, so an event loop that ends for another reason counts
    // as a failure.
    int result = 1;
    // Posts the quit instead of calling it. A handler may run on another thread or while enqueue()
    // is still on the stack, and a quit before exec() has started would be lost; a posted one
    // waits for the loop.
    const auto end = [&result](int code) {
        result = code;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
    QObject::connect(&scheduler, &S::progress, [](ID, quint64 done, quint64 total, quint64) {
        say("progress " + std::to_string(done) + " " + std::to_string(total));
    });
    // Success is taken from the verified signal, which brings the checksum to print.
    QObject::connect(&scheduler, &S::verified, [end](ID, const QString& sha256) {
        say("completed " + sha256.toStdString());
        end(0);
    });
    QObject::connect(&scheduler, &S::failed, [end](ID, const client::Error& error, bool) {
        say("failed " + error.text.toStdString());
        end(1);
    });
    const QString target = QString::fromStdString(*zel::os::toHostPath("C:\\Downloads"));
    scheduler.setDownloadLocation(QUrl::fromLocalFile(target));
    scheduler.enqueue(id);
    QCoreApplication::exec();
    return result;
}

} // namespace

// Exit codes: 2 for wrong arguments, 3 when the sign-in fails, otherwise what the chosen mode
// returns, 0 or 1.
int main(int argc, char** argv)
{
    if (argc < 6 || (std::strcmp(argv[1], "schedule") == 0 && argc < 7)) {
        std::fputs("usage: download_child once|schedule <api port> <notification url> <metalink path> <name> [<working folder>]\n", stderr);
        return 2;
    }
    QCoreApplication application(argc, argv);
    client::registerMetaTypes();
    zelxml::initialize(0x2000000, 0xF0002);
    client::Configuration configuration;
    configuration.setApiAppToken(QStringLiteral("orvane-dev-application-token"));
    configuration.setApiScheme(QStringLiteral("http"));
    configuration.setApiHostname(QStringLiteral("127.0.0.1"));
    configuration.setApiPort(static_cast<quint16>(std::stoi(argv[2])));
    configuration.setWebsocketUrl(QString::fromLocal8Bit(argv[3]));
    int code = 3;
    {
        // The inner block destroys the API object and the fake before the XML library is shut down
        // below.
        client::VelmoApi api(&configuration);
        if (!signIn(api)) {
            say("failed to sign in");
        } else {
            cataloguetest::FakeEasyPAL easyPal;
            code = std::strcmp(argv[1], "once") == 0
                ? once(api, easyPal, argv[4], QString::fromLocal8Bit(argv[5]))
                : schedule(api, configuration, easyPal, argv[4], argv[5], QString::fromLocal8Bit(argv[6]));
        }
    }
    zelxml::terminate();
    return code;
}
