// A headless client in a process of its own, for the tests that kill it: on the system root and
// settings its environment names, it signs in at a development service that runs elsewhere,
// deploys the full product and waits until the client lists it installed.
//   deployment_driver SERVICE_PORT NOTIFICATION_URL
// Exit 0: installed; 1: not signed in, or not installed in time; 2: bad arguments.
#include "HeadlessClient.h"

#include <iostream>
#include <string>

using namespace zel::cloud::client;
using namespace zel::cloud::client::test;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: deployment_driver SERVICE_PORT NOTIFICATION_URL\n";
        return 2;
    }
    int port = 0;
    try {
        port = std::stoi(argv[1]);
    } catch (const std::exception&) {
    }
    if (port <= 0 || port > 65535) {
        std::cerr << "deployment_driver: not a port: " << argv[1] << "\n";
        return 2;
    }
    HeadlessClient client(ServiceAddress{port, argv[2]});
    if (!client.signIn())
        return 1;
    const QString product = QString::fromLatin1(kFullProductUpid);
    const DownloadListModel& offered = client.app().fullProductsModel();
    if (!client.waitFor([&] { return HeadlessClient::row(offered, product).has_value(); }))
        return 1;
    client.deploy(HeadlessClient::row(offered, product)->downloadId);
    const DownloadListModel& installed = client.app().installedProductsModel();
    return client.waitFor([&] { return HeadlessClient::row(installed, product).has_value(); }, 120000) ? 0 : 1;
}
