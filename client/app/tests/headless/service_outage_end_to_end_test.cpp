// The client with its view models while the development service stops and starts again, and
// after Log Out: the error banner tells once that the service cannot be reached, a refresh
// reports it again, and nothing that needs the session is sent once signed out.
#include "DeploymentEndToEnd.h"

#include "DownloadListModel.h"
#include "LogInViewModel.h"
#include "ErrorWarningViewModel.h"

#include <devservice/Reply.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

namespace {

const QString kFullProduct = QString::fromLatin1(kFullProductUpid);
const QString kUnreachable = QStringLiteral("Service not reachable");

int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Ports of its own that stay the same when the service starts again.
std::unique_ptr<zel::devservice::DevService> serviceOnFixedPorts()
{
    zel::devservice::DevService::Options options;
    options.port = freeLoopbackPort();
    options.notificationPort = freeLoopbackPort();
    options.filesPort = freeLoopbackPort();
    return startSampleService(options);
}

// The refresh button: allowed again a second after the last one ended.
bool refresh(HeadlessClient& client)
{
    QObject* state = client.backend("applicationState");
    if (!client.waitFor([&] { return state->property("globalRefreshEnabled").toBool(); }))
        return false;
    QSignalSpy running(state, SIGNAL(globalRefreshRunningChanged(bool)));
    client.call("applicationState", "startGlobalRefresh");
    return client.waitFor([&] { return running.count() >= 2; });
}

// Every message the error banner was given, by title, in order.
QStringList* bannerTitles(HeadlessClient& client, QObject* owner)
{
    auto* banner = qobject_cast<ErrorWarningViewModel*>(client.backend("errorWarningModel"));
    auto* titles = new QStringList;
    QObject::connect(owner, &QObject::destroyed, [titles] { delete titles; });
    QObject::connect(banner, &ErrorWarningViewModel::modelUpdated, owner, [banner, titles] { *titles << banner->title(); });
    return titles;
}

} // namespace

TEST(ServiceOutageEndToEnd, OneNoticeWhileTheServiceIsDownARefreshReportsItAgainAndNoneOnceItIsBack)
{
    auto service = serviceOnFixedPorts();
    HeadlessClient client(*service, ClientApplication::Front::Window);
    ASSERT_TRUE(client.signInThroughView());
    DownloadListModel& full = client.app().fullProductsModel();
    ASSERT_TRUE(client.waitFor([&] { return HeadlessClient::row(full, kFullProduct).has_value(); }));
    QObject owner;
    QStringList& titles = *bannerTitles(client, &owner);

    service->stop();
    ASSERT_TRUE(refresh(client));
    ASSERT_TRUE(client.waitFor([&] { return titles.contains(kUnreachable); })) << titles.join(", ").toStdString();
    auto* banner = qobject_cast<ErrorWarningViewModel*>(client.backend("errorWarningModel"));
    EXPECT_EQ(banner->severity(), ErrorWarningViewModel::Error);
    EXPECT_FALSE(banner->description().isEmpty());
    // The refresh's requests all fail: one notice for them.
    QTest::qWait(300);
    EXPECT_EQ(titles.count(kUnreachable), 1) << titles.join(", ").toStdString();
    EXPECT_TRUE(HeadlessClient::row(full, kFullProduct)) << "the lists stay as they were";

    // Each refresh that cannot reach the service says so.
    ASSERT_TRUE(refresh(client));
    EXPECT_TRUE(client.waitFor([&] { return titles.count(kUnreachable) == 2; })) << titles.join(", ").toStdString();

    // Back: a refresh reaches it, and no notice comes.
    service->start();
    ASSERT_TRUE(refresh(client));
    QTest::qWait(300);
    EXPECT_EQ(titles.count(kUnreachable), 2) << titles.join(", ").toStdString();
    EXPECT_TRUE(HeadlessClient::row(full, kFullProduct));
}

// With a product installed, so that the update checks have something to ask about.
TEST(ServiceOutageEndToEnd, NothingThatNeedsTheSessionIsSentAfterLogOut)
{
    auto service = startSampleService();
    installFullProduct(*service);
    HeadlessClient client(*service, ClientApplication::Front::Window);
    ASSERT_TRUE(client.signInThroughView());
    ASSERT_TRUE(client.waitFor([&] { return HeadlessClient::row(client.app().updatesModel(), kFullProduct).has_value(); }));
    ASSERT_TRUE(refresh(client)); // the sign-in's own requests are over once a refresh has run

    ASSERT_TRUE(client.call("login", "logout"));
    ASSERT_TRUE(client.waitFor([&] {
        return client.backend("login")->property("authenticationState").toInt() == LogInViewModel::NotAuthenticated;
    }));
    namespace endpoint = zel::devservice::endpoint;
    const char* const sessionEndpoints[] = {endpoint::ownedProducts, endpoint::fullProducts, endpoint::updates,
        endpoint::players, endpoint::featureToggles, endpoint::metalink};
    std::map<std::string, int> before;
    for (const char* name : sessionEndpoints)
        before[name] = service->callCount(name);
    // A refresh after Log Out (its update check asks for download information) sends none of them.
    ASSERT_TRUE(refresh(client));
    QTest::qWait(300);
    for (const char* name : sessionEndpoints)
        EXPECT_EQ(service->callCount(name), before[name]) << name;
}

// The service, with its file server, stops while a download runs: the download waits, and
// goes on to its installation once the service is back.
TEST(ServiceOutageEndToEnd, ARunningDownloadWaitsWhileTheServiceIsDownAndResumesWhenItIsBack)
{
    zel::devservice::DevService::Options options;
    options.port = freeLoopbackPort();
    options.notificationPort = freeLoopbackPort();
    options.filesPort = freeLoopbackPort();
    options.filesRateLimit = 256 * 1024;
    auto service = startSampleService(options);
    HeadlessClient client(*service, ClientApplication::Front::Window);
    ASSERT_TRUE(client.signInThroughView());
    DownloadListModel& full = client.app().fullProductsModel();
    ASSERT_TRUE(client.waitFor([&] { return HeadlessClient::row(full, kFullProduct).has_value(); }));
    RowStatusTrail trail(full, kFullProduct);
    const QString id = HeadlessClient::role(full, kFullProduct, "downloadID").toString();
    ASSERT_TRUE(client.call("downloader", "deploy", {id, kFullProduct, false}));
    ASSERT_TRUE(client.waitFor([&] {
        const auto row = HeadlessClient::row(full, kFullProduct);
        return row && row->status == DownloadListModel::FullProductDownloadActiveStatus && row->progress > 0;
    }));

    service->stop();
    // It waits: neither failed nor finished while the service is down.
    EXPECT_FALSE(client.waitFor([&] {
        const int status = HeadlessClient::row(full, kFullProduct)->status;
        return status != DownloadListModel::FullProductDownloadActiveStatus
            && status != DownloadListModel::FullProductDownloadProblemStatus;
    },
        3000))
        << HeadlessClient::row(full, kFullProduct)->status;

    service->start();
    ASSERT_TRUE(client.waitFor([&] {
        const int status = HeadlessClient::row(full, kFullProduct)->status;
        return status == DownloadListModel::FullProductInstallSuccessStatus
            || status == DownloadListModel::FullProductDownloadFailedStatus
            || status == DownloadListModel::FullProductInstallFailedStatus;
    },
        120000))
        << HeadlessClient::row(full, kFullProduct)->status;
    EXPECT_EQ(HeadlessClient::row(full, kFullProduct)->status, DownloadListModel::FullProductInstallSuccessStatus)
        << HeadlessClient::row(full, kFullProduct)->failureReason.toStdString();
    EXPECT_FALSE(trail.contains(DownloadListModel::FullProductDownloadFailedStatus));
}
