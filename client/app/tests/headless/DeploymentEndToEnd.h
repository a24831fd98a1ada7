#pragma once

// The fixture of the deployment's end-to-end suite, which more than one test file fills: a
// sample service per test (a test that needs other settings starts its own in its place) and what
// the cases read back.
#include "HeadlessClient.h"

#include "InstalledProductsScan.h"

#include <Fixtures.h>
#include <devservice/FileServer.h>
#include <installer/Installer.h>
#include <testsupport/TempDir.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zel::cloud::client::test {

// The arguments of each run of the stand-in setup program, in order.
inline std::vector<std::vector<std::string>> setupRuns()
{
    std::vector<std::vector<std::string>> runs;
    for (const std::string& line : zel::installer::fixtures::logLines(zel::installer::fixtures::hostC("standin.log")))
        runs.push_back(nlohmann::json::parse(line)["argv"].get<std::vector<std::string>>());
    return runs;
}

// The full product installed by its own setup program, as an earlier run of the client left it:
// the application in C:\Apps\Grainfield, the content in C:\Content\Grainfield.
inline void installFullProduct(const zel::devservice::DevService& service)
{
    namespace fx = zel::installer::fixtures;
    const std::string served = "grainfield/Grainfield_2_1_0_14.zip";
    ASSERT_TRUE(fx::writeDownloaded(fx::hostC("earlier/Grainfield_2_1_0_14.zip"),
        zel::test::readFile(service.filesFolder() + "/" + served)));
    zel::installer::InstallerConfiguration c;
    c.silent = true;
    c.installerPath = fx::windowsC("earlier/Grainfield_2_1_0_14.zip");
    c.targetDirectory = L"C:\\Apps\\Grainfield";
    c.contentDirectory = L"C:\\Content\\Grainfield";
    c.tempDirectory = fx::windowsC("tmp");
    c.productName = "Grainfield";
    fx::hostC("tmp/x");
    ASSERT_EQ(zel::installer::Installer::create(c)->install().succeeded, 1);
}

class DeploymentEndToEnd : public ::testing::Test {
protected:
    // The version the installed-products scan read for the product; null when it lists none.
    static zel::commons::VersionNumber scannedVersion(HeadlessClient& client)
    {
        for (const InstalledProduct& product : client.app().installedProductsScan().installedProducts())
            if (product.upid.toString() == kFullProductUpid)
                return product.version;
        return {};
    }
    // Whether aria2c fetched the file from the service's file server.
    bool served(const std::string& path) const
    {
        const auto requests = service->files().requests();
        return std::any_of(requests.begin(), requests.end(), [&](const auto& r) {
            return r.method == "GET" && r.path == path && (r.status == 200 || r.status == 206);
        });
    }

    std::unique_ptr<zel::devservice::DevService> service = startSampleService();
};

} // namespace zel::cloud::client::test
