// The service goes away while the user is signed in and a download runs: the error banner gives
// one notice that the service cannot be reached, the download waits, and it resumes once the
// service is back on its address.
#include "WindowSuite.h"

#include <devservice/FileServer.h>
#include <testsupport/TempDir.h>

using namespace zel::cloud::client::test;

TEST_F(WindowSuite, WhileTheServiceIsDownTheBannerSaysSoOnceAndTheDownloadWaitsThenResumes)
{
    zel::test::TempDir files("orvane-served");
    zel::devservice::DevService::Options options;
    options.filesFolder = files.path();
    options.filesRateLimit = 64 * 1024;
    startService(options);
    auto client = signedInClient();
    ASSERT_TRUE(client);
    show(*client, Section::NotInstalled);
    chooseStyle(*client, true);
    client->click(actionButton(*client, Section::NotInstalled, kFullProductName));
    confirmFirstInstallation(*client);
    ASSERT_TRUE(client->waitForRow("fullProductsModel", kFullProductName, 2)) << client->describe("fullProductsModel");

    // Down, with every port it had.
    options.port = service->port();
    options.filesPort = service->files().port();
    options.notificationPort = std::stoi(service->notificationUrl().substr(service->notificationUrl().rfind(':') + 1));
    service->stop();
    service.reset();
    // The user asks for fresh lists.
    client->click(refreshButton(*client));

    // The banner's notices, as they come, while the download waits.
    QStringList notices;
    auto look = [&] {
        if (client->value("qmlErrorWarning.shown").toBool()) {
            const QString title = client->text("qmlErrorWarning.title");
            if (notices.isEmpty() || notices.last() != title)
                notices << title;
        }
    };
    const bool waiting = waitUntil([&] {
        look();
        const auto row = client->row("fullProductsModel", kFullProductName);
        return !notices.isEmpty() && row && (row->status == 3 || row->status == 1 || row->status == 4);
    });
    client->screenshot("j-service-down");
    EXPECT_TRUE(waiting) << notices.join(" | ").toStdString() << "\n"
                         << client->describe("fullProductsModel");
    EXPECT_EQ(notices.size(), 1) << notices.join(" | ").toStdString();
    const auto row = client->row("fullProductsModel", kFullProductName);
    EXPECT_TRUE(row && row->status != 5 && row->status != 10) << client->describe("fullProductsModel");

    // Back: the download goes on to its installation. The ports are free again once the old
    // connections are gone.
    std::string refused;
    ASSERT_TRUE(waitUntil([&] {
        try {
            startService(options);
            return true;
        } catch (const std::exception& failure) {
            refused = failure.what();
            return false;
        }
    },
        kStepMs / 2))
        << refused;
    EXPECT_TRUE(client->waitForRow("fullProductsModel", kFullProductName, 9, 2 * kStepMs)) << client->describe("fullProductsModel");
    client->screenshot("j-service-back");
    expectNoFaults(*client);
}
