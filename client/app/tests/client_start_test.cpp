// The start-up step of ClientApplication in this process, with its real members: what it loads,
// saves, applies and hands on. Each test runs on a fresh machine.
#include "TestSettings.h"
#include "RpcRequestHandler.h"
#include "Configuration.h"
#include "DefaultLocations.h"
#include "logging/FileLoggerImpl.h"
#include "startup/ClientApplication.h"
#include "startup/TypeRegistrations.h"

#include "devservice/DevService.h"
#include "oslayer/HostPath.h"
#include "testsupport/TempDir.h"
#include "velmo/api/download/proto/full_product.pb.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace zel::cloud::client;

namespace {

const QString kUpid = "0c1d2e3f-4a5b-6c7d-8e9f-a0b1c2d3e4f5";
const QString kOtherUpid = "11111111-2222-3333-4444-555555555555";
QString requestUrl(const QString& upid) { return "velmora-orvane://v1/add_product?upid=" + upid; }

// The program's arguments, kept alive as long as the application that uses them.
class Arguments {
public:
    // Stores every text before taking the first pointer, because the pointers lead into the byte
    // arrays and the list must not change once they are handed out. The program name goes in
    // front, so an empty list gives a count of 1 and {"--url", x} gives 3.
    explicit Arguments(const QStringList& arguments)
    {
        for (const QString& argument : QStringList{"Orvane"} + arguments)
            m_texts.push_back(argument.toLocal8Bit());
        for (QByteArray& text : m_texts)
            m_pointers.push_back(text.data());
        // An argument vector ends with a null pointer that is not counted, which is why the count
        // comes from the texts and not from the pointers.
        m_pointers.push_back(nullptr);
        m_count = int(m_texts.size());
    }
    // A reference to the member, since Qt's application classes take the count by reference and
    // need it, like the vector, to stay valid for as long as the application lives.
    int& count() { return m_count; }
    char** vector() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_texts;
    std::vector<char*> m_pointers;
    int m_count = 0;
};

class ClientStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt picks its platform plugin when the application object is constructed, so this has to
        // be set before a test creates its ClientApplication.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        registerMetaTypes();
        clientSettingsStore(); // points the store at this test's own folder
    }

    // The store is a temporary that goes away at the end of the statement. QSettings writes
    // pending changes out on destruction, so an application constructed on the next line finds the
    // value.
    static void store(const QString& key, const QVariant& value) { clientSettingsStore()->setValue(key, value); }
    static QVariant stored(const QString& key) { return clientSettingsStore()->value(key); }

    // Runs a call on the configuration's (worker) thread and waits for it.
    static void onWorker(QObject* context, const std::function<void()>& call)
    {
        // The blocking connection returns only after the call has run, so lambdas may capture the
        // test's locals by reference. The context must live on another thread than the caller's,
        // otherwise the call deadlocks.
        QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
    }

    // Runs the event loop just long enough to end it again and returns its exit code. The request
    // goes through a zero timer because it has to arrive inside exec(); quitting a Qt loop that
    // has not started yet has no effect.
    static int quitSoon(ClientApplication& app)
    {
        QTimer::singleShot(0, &app, &ClientApplication::requestQuit);
        return app.exec();
    }
};

} // namespace

TEST_F(ClientStart, SavedConfigurationIsLoadedAndChangesAreSaved)
{
    struct Case {
        QStringList arguments;
        QString loaded;
    };
    // Both cases start with "anna" in the store. A plain start loads that name, --clearSettings
    // loads an empty one, and in both the later change to "bob" must still be saved.
    const Case cases[] = {{{}, "anna"}, {{"--clearSettings"}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        store("LastLoggedInUsername", "anna");
        {
            // Declared before the application so that it is destroyed after it. The scope ends the
            // application before the saved name is read back.
            Arguments arguments(c.arguments);
            ClientApplication app(arguments.count(), arguments.vector());
            Configuration& configuration = app.configuration();
            EXPECT_EQ(configuration.lastLoggedInUsername(), c.loaded);
            onWorker(&configuration, [&] { configuration.setLastLoggedInUsername("bob"); });
            EXPECT_EQ(quitSoon(app), 0);
            EXPECT_EQ(stored("ExecutablePath").toString(), QCoreApplication::applicationFilePath());
        }
        EXPECT_EQ(stored("LastLoggedInUsername").toString(), "bob");
    }
}

TEST_F(ClientStart, TheCommandLineUrlReachesTheUrlHandlerOnceTheListsAreReady)
{
    struct Case {
        const char* name;
        QStringList arguments;
        // Written as a complete command line with the program name first, the same form the client
        // saves.
        QStringList saved;
        QString upid; // the request handed on; empty for none
    };
    // A URL on the command line beats a saved one, and a saved one counts only when none is given.
    // The two differ in their upid, so the third case shows which of them was handed on.
    const Case cases[] = {
        {"given", {"--url", requestUrl(kUpid)}, {}, kUpid},
        {"saved before a self-update", {}, {"Orvane", "--url", requestUrl(kUpid)}, kUpid},
        {"given wins over saved", {"--url", requestUrl(kUpid)}, {"Orvane", "--url", requestUrl(kOtherUpid)}, kUpid},
        {"invalid", {"--url", "https://example.com/"}, {}, ""},
        {"none", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for each case, even when the list is empty, so that nothing saved in an earlier
        // round is replayed in this one.
        store("CommandLineArguments", c.saved);
        Arguments arguments(c.arguments);
        ClientApplication app(arguments.count(), arguments.vector());
        QStringList received;
        // Queued from the worker thread to this one, as the views receive it.
        QObject::connect(&app.rpcRequestHandler(), &RpcRequestHandler::addProductWithUpid, &app,
            [&](zel::commons::UPID upid) { received << QString::fromStdString(upid.toString()); });
        // A request without a product leaves the word "plain" in the list, so an unexpected one
        // makes the comparison below fail instead of passing unnoticed.
        QObject::connect(&app.rpcRequestHandler(), &RpcRequestHandler::addProduct, &app, [&] { received << "plain"; });
        // Delivers whatever is already queued for this thread; without it the list would be empty
        // even if a request had been sent too early.
        QCoreApplication::processEvents();
        EXPECT_TRUE(received.isEmpty()) << "held back until the first successful scan";

        RpcRequestHandler& handler = app.rpcRequestHandler();
        // When this returns, the handler has run on its own thread and its signals are queued
        // here, so a single processEvents() is enough to receive them.
        onWorker(&handler, [&] { handler.becomeReady(); });
        QCoreApplication::processEvents();
        EXPECT_EQ(received, c.upid.isEmpty() ? QStringList() : QStringList{c.upid});
        EXPECT_EQ(stored("CommandLineArguments").toStringList(), QStringList()) << "replayed at most once";
        EXPECT_EQ(quitSoon(app), 0);
    }
}

TEST_F(ClientStart, TheWorkingFolderExistsWhileTheClientRunsAndIsGoneAfterwards)
{
    const auto root = zel::os::toHostPath(systemDriveRoot());
    ASSERT_TRUE(root);
    // The folder sits at the root of the system drive, translated to its place on the host. It
    // must be there, with its lock file, while the application lives and be gone once the
    // application is destroyed.
    const QString folder = QDir(QString::fromStdString(*root)).filePath(".velmora.tmp");
    {
        Arguments arguments({});
        ClientApplication app(arguments.count(), arguments.vector());
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath("lock_file")));
        EXPECT_EQ(quitSoon(app), 0);
    }
    EXPECT_FALSE(QFile::exists(folder));
}

TEST_F(ClientStart, TheProxyAddressIsAppliedOnlyWhenItNamesHostAndPort)
{
    struct Case {
        const char* address;
        QNetworkProxy::ProxyType type;
        QString host;
        quint16 port;
    };
    const Case cases[] = {
        {"http://proxy.example:3128", QNetworkProxy::HttpProxy, "proxy.example", 3128},
        {"proxy.example:3128", QNetworkProxy::NoProxy, "", 0}, // no host in tolerant URL parsing
        {"", QNetworkProxy::NoProxy, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ::setenv("ZEL_CLIENT_PROXY_ADDRESS", c.address, 1);
        // The application proxy belongs to the whole process. Without this reset the proxy of the
        // first case would still be in place in the second.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        Arguments arguments({});
        ClientApplication app(arguments.count(), arguments.vector());
        // The configuration keeps the text as given, also when it is not usable as a proxy.
        EXPECT_EQ(app.configuration().proxyAddress(), QString::fromLatin1(c.address));
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        EXPECT_EQ(proxy.type(), c.type);
        EXPECT_EQ(proxy.hostName(), c.host);
        EXPECT_EQ(proxy.port(), c.port);
        EXPECT_EQ(quitSoon(app), 0);
    }
    ::unsetenv("ZEL_CLIENT_PROXY_ADDRESS");
}

TEST_F(ClientStart, TheLogToFileSettingSwitchesTheLogFile)
{
    zel::test::TempDir logs;
    const QString folder = QString::fromStdString(logs.path());
    auto logger = FileLoggerImpl::instance();
    ASSERT_TRUE(logger->open(folder, "Orvane", 0xA00000));
    // Message handlers are process-wide, so the previous one is kept and put back after the
    // application is gone and before the log's temporary folder is removed.
    const QtMessageHandler previous = qInstallMessageHandler(&FileLoggerImpl::messageHandler);
    store("LogToFile", false);
    {
        Arguments arguments({});
        ClientApplication app(arguments.count(), arguments.vector());
        qWarning("written while switched off");
        Configuration& configuration = app.configuration();
        // The call waits for the worker thread, so the setting has changed before the second
        // warning is written.
        onWorker(&configuration, [&] { configuration.setLogToFile(true); });
        qWarning("written while switched on");
        EXPECT_EQ(quitSoon(app), 0);
    }
    // Comes before the file is read, so that the second warning is in the file by then.
    logger->drain();
    qInstallMessageHandler(previous);
    QFile file(QDir(folder).filePath("Orvane_1.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("written while switched off"));
    EXPECT_TRUE(content.contains("written while switched on"));
    EXPECT_EQ(stored("LogToFile").toBool(), true);
}

TEST_F(ClientStart, AFirstStartWritesOnlyTheExecutablePathAndTheEmptiedArguments)
{
    {
        Arguments arguments({});
        ClientApplication app(arguments.count(), arguments.vector());
        EXPECT_EQ(quitSoon(app), 0);
    }
    // Read after the application is destroyed, so that anything saved during shutdown would show
    // up as an extra key. Sorting makes the comparison independent of the order in which the store
    // lists its keys.
    const auto settings = clientSettingsStore();
    QStringList keys = settings->allKeys();
    keys.sort();
    EXPECT_EQ(keys.join(' ').toStdString(), "CommandLineArguments ExecutablePath");
    EXPECT_TRUE(stored("CommandLineArguments").toStringList().isEmpty());
}

namespace {

// The service's update list with one newer client for this platform.
zel::devservice::Reply clientUpdateOffer()
{
    namespace download = zel::cloud::api::download;
    download::full_product::ServerToClient reply;
    auto* head = reply.mutable_response_head();
    head->set_id("test");
    head->set_timestamp(1.0);
    head->set_status(zel::cloud::api::base::ResponseHead::OK);
    download::Artifact* artifact = reply.mutable_response_body()->add_artifacts();
    artifact->set_update_id("d4e5f6a7-b8c9-4d0e-8f1a-2b3c4d5e6f70");
    // The product id is the client's own, which makes this artifact an update of the client
    // itself.
    artifact->set_upid(ORVANE_CLIENT_UPID);
    artifact->set_title("Orvane 1.9.2");
    artifact->set_version("1.9.2");
    artifact->set_platform(download::Artifact::all_platform);
    artifact->set_release_date("2026-12-01 09:00:00");
    artifact->set_type(download::Artifact::update_type);
    auto* file = artifact->add_files();
    file->set_target_file("Orvane_1_9_2_Setup");
    file->set_target_dir(download::Artifact::File::download_dir);
    file->set_filesize(3145728);
    file->set_type(download::Artifact::File::installer_type);
    file->set_url("/orvane/Orvane_1_9_2_Setup.meta4");
    zel::devservice::Reply canned;
    // SerializeToArray writes into a buffer it does not grow, so the body gets its exact size
    // first.
    canned.body.resize(reply.ByteSizeLong());
    reply.SerializeToArray(canned.body.data(), static_cast<int>(canned.body.size()));
    return canned;
}

} // namespace

TEST_F(ClientStart, AnUpdateFoundAtStartKeepsTheArgumentsForTheStartAfterTheUpdate)
{
    zel::devservice::DevService::Options options;
    options.dataFile = ORVANE_DEVSERVICE_DEFAULT_DATA;
    zel::devservice::DevService service(options);
    service.start();
    // Set before the application exists, so that its first update check already gets this offer.
    service.control().setCannedReply(zel::devservice::endpoint::updates, clientUpdateOffer());
    // Both are removed so that the run does not depend on the environment the test was started in.
    qunsetenv("ZEL_CLIENT_SELF_UPDATE");
    qunsetenv("ZEL_CLIENT_SKIP_SELF_UPDATE");
    {
        Arguments arguments({"--url", requestUrl(kUpid)});
        ClientApplication app(arguments.count(), arguments.vector());
        // Pointed at the service, then the welcome screen dismissed: the check starts.
        Configuration& configuration = app.configuration();
        // The order matters: hiding the welcome screen sets off the check, so scheme, host and
        // port must already lead to the local service.
        onWorker(&configuration, [&] {
            configuration.setApiScheme("http");
            configuration.setApiHostname("127.0.0.1");
            configuration.setApiPort(static_cast<quint16>(service.port()));
            configuration.setHideWelcomeScreen(true);
        });
        // The download's metalink request follows the hand-over of the update found.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (service.callCount(zel::devservice::endpoint::metalink) > 0)
                app.requestQuit();
        });
        poll.start(20);
        // Upper bound of ten seconds in case the metalink request does not come. The exit code is
        // 0 then too, and the call counts below report the failure.
        QTimer::singleShot(10000, &app, &ClientApplication::requestQuit);
        EXPECT_EQ(app.exec(), 0);
    }
    EXPECT_EQ(service.callCount(zel::devservice::endpoint::updates), 1);
    EXPECT_EQ(service.callCount(zel::devservice::endpoint::metalink), 1);
    // The saved list is the whole command line of this start, program name included, and it is not
    // emptied as it is after a start without an update.
    EXPECT_EQ(stored("CommandLineArguments").toStringList(), (QStringList{"Orvane", "--url", requestUrl(kUpid)}));
}
