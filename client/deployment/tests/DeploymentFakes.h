#pragma once

#include <gtest/gtest.h>

#include "CatalogueFakes.h"

#include "InstalledProductsScan.h"
#include "InstallerManager.h"
#include "installer/InstallerConfiguration.h"
#include "installer/Exception.h"

#include "startup/TypeRegistrations.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ostream>

// Readable event lists in failure messages.
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << list.join(", ").toStdString(); }

namespace deploytest {

namespace client = zel::cloud::client;
using cataloguetest::upid;
using cataloguetest::version;
using zel::commons::UPID;
using zel::commons::VersionNumber;
using ZEL::PA::eError;

// Spins the event loop until the condition holds or ten seconds passed.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000);

client::InstallableArtifact artifact(const char* name, int product, qint32 type = 1, const char* installer = nullptr);

// The engine's names of products, as the installation record asks them; thread-safe.
class NamingEasyPAL : public cataloguetest::FakeEasyPAL {
public:
    struct Names {
        std::string product;
        std::string internal;
        std::string binary;
        eError productError = ZEL::PA::ERROR_NO_ERROR;
        eError internalError = ZEL::PA::ERROR_NO_ERROR;
        eError binaryError = ZEL::PA::ERROR_NO_ERROR;
    };

    void name(const UPID& upid, Names names);
    eError getProductName(const UPID& upid, std::string& name) override;
    eError getInternalName(const UPID& upid, std::string& name) override;
    eError getBinaryName(const UPID& upid, std::int32_t target, std::string& name) override;

private:
    std::mutex m_namesMutex;
    std::map<UPID, Names> m_names;
};

// What one fake installation does, by installer path.
struct FakeBehaviour {
    enum Throw {
        Nothing,
        InstallerError,
        RuntimeError,
        OtherError,
        NotAnException
    };
    std::int32_t restartState = 0;
    std::int32_t succeeded = 1;
    std::vector<std::string> messages;
    Throw raise = Nothing;
    std::int32_t code = 0;
    std::string detail;
    bool hold = false; // waits in install() until released
};

// An installer type for the queue: it records what it was created with and behaves as told.
class FakeInstaller {
public:
    static std::unique_ptr<FakeInstaller> create(const zel::installer::InstallerConfiguration& configuration);
    zel::installer::InstallResult install();

    static void reset();
    static void behave(const std::wstring& installerPath, FakeBehaviour behaviour);
    static void release();
    static std::vector<zel::installer::InstallerConfiguration> created();
    static int mostAtOnce();

private:
    explicit FakeInstaller(zel::installer::InstallerConfiguration configuration)
        : m_configuration(std::move(configuration))
    {
    }
    zel::installer::InstallerConfiguration m_configuration;
};

// The installer manager's signals as text, received on the test's thread:
// "enqueued A", "started A", "progress A 0", "succeeded A", "failed A", "restart".
class Recorder : public QObject {
public:
    explicit Recorder(client::InstallerManager& manager);

    QStringList events;
    std::vector<client::Error> errors;
    std::vector<bool> reinstallFlags; // of each outcome, in order
    int count(const QString& prefix) const;
};

// An installed-products scan whose list the test sets and whose end the test announces.
class FakeScan : public client::InstalledProductsScan {
public:
    bool isRefreshing() const override { return false; }
    client::InstalledProductsList installedProducts() const override { return list; }
    void refresh() override {}
    void scanProduct(const UPID& upid) override { scanned.push_back(upid); }

    void finish(const std::vector<std::pair<UPID, VersionNumber>>& products);

    client::InstalledProductsList list;
    std::vector<UPID> scanned;
};

// An installer manager whose signals the test emits.
class SignallingInstallerManager : public client::InstallerManager {
public:
    int processingState() const override { return 0; }
    void enqueue(const QList<client::InstallableArtifact>& artifacts) override { enqueuedLists.push_back(artifacts); }

    std::vector<QList<client::InstallableArtifact>> enqueuedLists;
};

// Every test case with its own event loop.
class QtTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[8] = "deploy";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    bool registered = (zel::cloud::client::registerMetaTypes(), true);
};

} // namespace deploytest
