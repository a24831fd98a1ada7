#include "UpshiftTestSupport.h"

#include "Fixtures.h"

#include <gp/RegistryKey.h>
#include <oslayer/ChildProcess.h>
#include <oslayer/SystemRoot.h>
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace zel::cloud::client::selfupdatehelper::test {

quint32 endedProcessId()
{
    zel::os::ChildStart what("true");
    zel::os::ChildProcess child = zel::os::ChildProcess::start(what);
    // The id is taken before the wait, while the child is still known to exist. After the wait it
    // names no process until the system gives the number out again.
    const quint32 id = quint32(child.pid());
    child.wait();
    return id;
}

std::string writeInstaller(const std::string& name, const std::string& behaviourJson)
{
    const std::string host = zel::installer::fixtures::hostC("dl/" + name);
    zel::installer::fixtures::writeDownloaded(host, zel::installer::fixtures::standinWithBehaviour(behaviourJson));
    return host;
}

nlohmann::json installerRuns()
{
    nlohmann::json runs = nlohmann::json::array();
    // The log holds one JSON value per line. A line that cannot be parsed throws, which fails the
    // calling test.
    for (const std::string& line : zel::installer::fixtures::logLines(zel::installer::fixtures::hostC("dl/standin.log")))
        runs.push_back(nlohmann::json::parse(line));
    return runs;
}

std::string clientFolder(bool withClient)
{
    const std::string folder = zel::os::systemRoot() + "/client-install";
    QDir().mkpath(QString::fromStdString(folder));
    if (withClient) {
        QFile client(QString::fromStdString(folder + "/Orvane"));
        client.open(QIODevice::WriteOnly);
        // The script finds its own folder through $0, so the marker lands beside it whatever the
        // working directory is.
        client.write("#!/bin/sh\n: > \"$(dirname \"$0\")/started\"\n");
        client.close();
        // Without the execute permission the script could not be started as a program.
        client.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

bool clientStarted(const std::string& folder)
{
    return QFileInfo::exists(QString::fromStdString(folder + "/started"));
}

nlohmann::json cachedEvents()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string path = std::string(data ? data : "") + "/Velmora/Upshift/trova_cache";
    // With exceptions turned off, text that is not JSON gives a discarded value. That is not an
    // array, so cachedEventProperties returns an empty list and the caller's count check fails
    // instead of the parse throwing.
    return nlohmann::json::parse(zel::test::readFile(path), nullptr, false);
}

std::vector<nlohmann::json> cachedEventProperties(const nlohmann::json& events, const std::string& name)
{
    std::vector<nlohmann::json> found;
    if (!events.is_array())
        return found;
    for (const auto& event : events) {
        if (event.value("event", "") == name)
            found.push_back(event["properties"]);
    }
    return found;
}

void expectUpdaterEvent(const nlohmann::json& event, const std::string& state, const std::string& reason)
{
    EXPECT_EQ(event["Phase"], "Installation");
    EXPECT_EQ(event["State"], state);
    EXPECT_EQ(event["Failure reason"], reason);
    EXPECT_EQ(event["Time since phase started (seconds)"], 0.0);
    EXPECT_EQ(event["Package name"], "Orvane");
    EXPECT_EQ(event["Package version"], "2.0.0");
    EXPECT_EQ(event["Source"], "VelmoApi");
    EXPECT_EQ(event["Download backend"], "Unknown");
    EXPECT_EQ(event["Installer type"], "Unknown");
    EXPECT_EQ(event["Installer size (MB)"], 0);
    EXPECT_FALSE(event.contains("Installation type"));
}

RefusingTelemetryService::RefusingTelemetryService()
{
    service.start();
    // The refusal is set before the address is stored, so no updater can find the service while it
    // would still accept uploads.
    service.setDefaultAnswer(zel::devservice::TelemetryService::Answer::Unavailable);
    ZEL::GP::RegistryKey key;
    if (ZEL::GP::openMakerRegistryKey(key, "Orvane", 15))
        key.setString("trova-configuration", "1 " + service.uploadUrl());
}

std::string workingFolder()
{
    return zel::os::systemRoot() + "/drives/C/.velmora.upsh.tmp";
}

} // namespace zel::cloud::client::selfupdatehelper::test
