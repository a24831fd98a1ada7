/*
 * Gives the facade's tests a running service, a facade pointed at it and a record of what both
 * signals and log lines said. SetUp builds these in order of dependence and TearDown takes them
 * down in reverse, then searches the captured log for secrets. Requests end on pool threads, while
 * the recorder lives on the test's thread, so their signals reach it only when that thread
 * processes events; settle and waitFor do this. The log store is shared by the whole process and
 * the recorder's lists belong to one recorder, each behind its own mutex.
 */
#include "FacadeFixture.h"

#include <QLoggingCategory>
#include <QMetaType>

#include "sdk/Client.h"
#include "startup/TypeRegistrations.h"

#include <cstdlib>

namespace facadetest {

namespace {

// Made on first use, so it is ready whenever the first message comes, whatever the order of static
// initialization.
std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& logLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Qt calls this on the thread that logs, pool threads included, hence the lock. Messages are only
// stored, not printed. A plain qDebug line is kept as "default: text"; a missing category leaves
// the part before the colon empty.
void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    const std::string line = std::string(context.category ? context.category : "") + ": " + message.toStdString();
    std::lock_guard<std::mutex> lock(logMutex());
    logLines().push_back(line);
}

} // namespace

void LogCapture::install()
{
    // The static's initializer runs once per process, though each SetUp calls install.
    static const bool installed = [] {
        qInstallMessageHandler(captureMessage);
        // Debug lines of every category, so that the hygiene check sees them.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        return true;
    }();
    (void)installed;
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<std::string> LogCapture::lines()
{
    std::lock_guard<std::mutex> lock(logMutex());
    return logLines();
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(logMutex());
    logLines().clear();
}

// One line that a test can compare as a whole: status 400, message "Bad" and the field error
// email=taken give "400 [Bad] {email=taken}". The fields are sorted, so the text does not depend
// on the container's order.
QString describe(const client::VelmoApi::Result& result)
{
    QStringList fields;
    for (auto it = result.fieldErrors.cbegin(); it != result.fieldErrors.cend(); ++it)
        fields << it.key() + "=" + it.value();
    fields.sort();
    return QString::number(result.status) + " [" + result.message + "] {" + fields.join(",") + "}";
}

// Turns each signal into one line of text. With this recorder as the context object, a signal
// emitted on a pool thread is queued to the recorder's thread, and the connections end when the
// recorder is destroyed.
Recorder::Recorder(client::VelmoApi& api)
{
    using client::VelmoApi;
    using Type = sdk::ProductDownloadMetadataRequest::Type;
    connect(&api, &VelmoApi::createAccountResult, this,
        [this](const VelmoApi::Result& r) { add("createAccountResult " + describe(r)); });
    connect(&api, &VelmoApi::loginResult, this, [this](const QString& user, const QString& password, const QString& token) {
        {
            // The inner scope must end before add, which locks the same non-recursive mutex.
            // Storing the token first means that whoever sees the event also finds its token; the
            // event itself tells only whether there was one.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_refreshToken = token;
        }
        add("loginResult " + user + " " + password + (token.isEmpty() ? " no-token" : " token"));
    });
    connect(&api, &VelmoApi::loginFailure, this, [this](const VelmoApi::Result& r) { add("loginFailure " + describe(r)); });
    connect(&api, &VelmoApi::userLoggedOut, this, [this] { add("userLoggedOut"); });
    connect(&api, &VelmoApi::realtimeNotification, this, [this](const QString& text) { add("notification " + text); });
    // Path and ETag are recorded only as present or absent: status 200 with both gives
    // "productInfoDownloadResult 200 [file] [etag]".
    connect(&api, &VelmoApi::productInfoDownloadResult, this, [this](const VelmoApi::DownloadResult& r) {
        add(QString("productInfoDownloadResult %1 [%2] [%3]").arg(r.status).arg(r.filePath.isEmpty() ? "" : "file", r.eTag.isEmpty() ? "" : "etag"));
    });
    connect(&api, &VelmoApi::productDownloadInformationRetrievalResult, this,
        [this](const zel::commons::UPID& upid, Type type, const QVector<sdk::ProductDownloadMetadata>& list) {
            add(QString("downloadInformationResult %1 %2 n=%3")
                    .arg(QString::fromStdString(upid.toString()))
                    .arg(int(type))
                    .arg(list.size()));
        });
    connect(&api, &VelmoApi::productDownloadInformationRetrievalFailure, this,
        [this](const zel::commons::UPID& upid, Type type) {
            add(QString("downloadInformationFailure %1 %2").arg(QString::fromStdString(upid.toString())).arg(int(type)));
        });
    connect(&api, &VelmoApi::productDownloadInformationRetrievalJsonResult, this,
        [this](const zel::commons::UPID&, Type type, const std::string& json) {
            add(QString("downloadInformationJsonResult %1 %2").arg(int(type)).arg(json.empty() ? "empty" : "json"));
        });
    connect(&api, &VelmoApi::productDownloadInformationRetrievalJsonFailure, this,
        [this](const zel::commons::UPID&, Type type) { add(QString("downloadInformationJsonFailure %1").arg(int(type))); });
    connect(&api, &VelmoApi::allProductResourcesRetrievalResult, this,
        [this](const std::map<zel::commons::UPID, std::vector<sdk::ProductResource>>& resources) {
            add(QString("allResourcesResult n=%1").arg(resources.size()));
        });
    connect(&api, &VelmoApi::allProductResourcesRetrievalFailure, this, [this] { add("allResourcesFailure"); });
    connect(&api, &VelmoApi::ownedProductsRetrievalResult, this,
        [this](const std::vector<sdk::OwnedProduct>& products) { add(QString("ownedProductsResult n=%1").arg(products.size())); });
    connect(&api, &VelmoApi::ownedProductsRetrievalFailure, this, [this] { add("ownedProductsFailure"); });
    connect(&api, &VelmoApi::changelogRetrievalResult, this,
        [this](const zel::commons::UPID&, const zel::commons::VersionNumber& from, const zel::commons::VersionNumber& to,
            const QString& html) {
            add(QString("changelogResult %1 %2 %3")
                    .arg(QString::fromStdString(from.toString(3)), QString::fromStdString(to.toString(3)), html));
        });
    connect(&api, &VelmoApi::changelogRetrievalFailure, this,
        [this](const zel::commons::UPID& upid, const zel::commons::VersionNumber& from, const zel::commons::VersionNumber& to) {
            add(QString("changelogFailure %1 %2 %3")
                    .arg(QString::fromStdString(upid.toString()), QString::fromStdString(from.toString(3)),
                        QString::fromStdString(to.toString(3))));
        });
    // The pairs keep the container's order; unlike in describe, they are not sorted.
    connect(&api, &VelmoApi::featureTogglesRetrievalResult, this, [this](const VelmoApi::FeatureToggles& toggles) {
        QStringList pairs;
        for (auto it = toggles.cbegin(); it != toggles.cend(); ++it)
            pairs << it.key() + "=" + it.value();
        add("featureToggles " + pairs.join(","));
    });
}

// Event and thread are added under one lock, so entry i of threads() is the thread on which entry
// i of events() was recorded.
void Recorder::add(const QString& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events << event;
    m_threads.push_back(QThread::currentThread());
}

QStringList Recorder::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

QString Recorder::lastRefreshToken() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refreshToken;
}

std::vector<QThread*> Recorder::threads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
}

// Matches by prefix, so arguments can be left out: "loginResult" counts sign-ins of any user. A
// short prefix takes in more, as "downloadInformation" also counts the JSON events.
int Recorder::count(const QString& prefix) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const QString& event : m_events)
        n += event.startsWith(prefix) ? 1 : 0;
    return n;
}

// The service is already started when returned, because pointAt reads its port and notification
// URL. Without the environment variable the hints file is looked for in the current directory.
std::unique_ptr<dev::DevService> FacadeFixture::startService()
{
    const char* root = std::getenv("ZEL_SYSTEM_ROOT");
    auto started = std::make_unique<dev::DevService>(dev::DevService::Options{
        ORVANE_DEVSERVICE_DEFAULT_DATA, 0, {}, {}, std::string(root ? root : ".") + "/served-ProductHints.xml"});
    started->start();
    return started;
}

void FacadeFixture::pointAt(const dev::DevService& target)
{
    configuration->setApiScheme("http");
    configuration->setApiHostname("127.0.0.1");
    configuration->setApiPort(static_cast<quint16>(target.port()));
    configuration->setWebsocketUrl(QString::fromStdString(target.notificationUrl()));
}

void FacadeFixture::SetUp()
{
    // Installed before anything else is built, and cleared so that TearDown judges this test's
    // lines only.
    LogCapture::install();
    LogCapture::clear();
    // QCoreApplication keeps references to argc and argv, so they must outlive it; hence the
    // statics.
    static int argc = 1;
    static char name[] = "client_account_tests";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QCoreApplication>(argc, argv);
    // The client's own registrations: every argument of the facade's signals must be queueable.
    client::registerMetaTypes();
    service = startService();
    configuration = std::make_unique<client::Configuration>();
    configuration->setApiAppToken("orvane-dev-application-token");
    pointAt(*service);
    api = std::make_unique<client::VelmoApi>(configuration.get());
    recorder = std::make_unique<Recorder>(*api);
}

// The recorder goes before the facade it listens to, and the facade before the configuration it
// was given and the service its requests talk to. The log is read last, so lines written during
// the teardown are checked too.
void FacadeFixture::TearDown()
{
    recorder.reset();
    api.reset();
    configuration.reset();
    service.reset();
    application.reset();
    // No token, no password: neither the service's tokens (acc-/ref-) nor the accounts' passwords.
    for (const std::string& line : LogCapture::lines()) {
        for (const char* secret : {"acc-", "ref-", "demo-password", "empty-password", "long-password"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// Swaps service and facade within one test. The configuration object stays and is pointed at the
// new service before the new facade is made. Recorded events start empty again, but the log is
// kept, so TearDown checks the lines of both facades.
void FacadeFixture::freshFacade()
{
    recorder.reset();
    api.reset();
    service = startService();
    pointAt(*service);
    api = std::make_unique<client::VelmoApi>(configuration.get());
    recorder = std::make_unique<Recorder>(*api);
}

// Signs in through a client of its own and waits for the result, so the facade's session does not
// change and the recorder sees no event.
std::string FacadeFixture::serviceRefreshToken()
{
    sdk::ConnectionSettings settings;
    settings.scheme = "http";
    settings.host = "127.0.0.1";
    settings.port = service->port();
    return sdk::Client("orvane-dev-application-token", settings).logIn({demoUser, demoPassword})->result().refreshToken();
}

// The order matters: requests emit on the pool, so only after it is idle are all their signals
// queued, and processing events then hands them to the recorder. After 10 seconds without an idle
// pool the assertion ends this method, but not the calling test.
void FacadeFixture::settle()
{
    ASSERT_TRUE(facade().threadPool().waitForDone(10000)) << "a request did not end";
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// Runs the event loop between checks, so queued signals can make the condition true; false when
// the time runs out first.
bool FacadeFixture::waitFor(const std::function<bool()>& condition, int milliseconds)
{
    return QTest::qWaitFor(condition, milliseconds);
}

QString FacadeFixture::signIn()
{
    // Counted beforehand, so that an earlier sign-in is not taken for this one: with one
    // loginResult recorded, the wait ends at the second. If none comes, the expectation fails and
    // the token returned is the one from before.
    const int before = recorder->count("loginResult");
    impl().startLogIn(demoUser, demoPassword);
    EXPECT_TRUE(waitFor([&] { return recorder->count("loginResult") > before; }));
    return recorder->lastRefreshToken();
}

} // namespace facadetest
