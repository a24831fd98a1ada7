#include "DeploymentFakes.h"

#include <testsupport/QtWaitUntil.h>

#include <chrono>
#include <thread>

namespace deploytest {

namespace {

std::mutex g_mutex;
std::condition_variable g_released;
// Stays true until reset, so an install that starts after release doesn't wait even if it is to be
// held.
bool g_isReleased = false;
std::map<std::wstring, FakeBehaviour> g_behaviours;
std::vector<zel::installer::InstallerConfiguration> g_created;
int g_active = 0;
// The highest value g_active has reached since the last reset.
int g_mostAtOnce = 0;

} // namespace

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    return zel::test::waitUntilWithEvents(condition, std::chrono::milliseconds(milliseconds));
}

client::InstallableArtifact artifact(const char* name, int product, qint32 type, const char* installer)
{
    client::InstallableArtifact a;
    a.upid = upid(product);
    a.name = QString::fromUtf8(name);
    a.type = type;
    a.version = version("1.2.0");
    a.size = 1000;
    // Without an installer path one is built from the name: "Foo" gives C:\dl\Foo.exe. Tests must
    // pass the same path to FakeInstaller::behave for it to apply.
    a.installerPath = installer ? QString::fromUtf8(installer) : QStringLiteral("C:\\dl\\%1.exe").arg(a.name);
    return a;
}

void NamingEasyPAL::name(const UPID& upid, Names names)
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    m_names[upid] = std::move(names);
}

eError NamingEasyPAL::getProductName(const UPID& upid, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    const auto found = m_names.find(upid);
    if (found == m_names.end())
        return ZEL::PA::ERROR_PRODUCT_NOT_FOUND;
    // The name is written on success only, so a caller's string stays untouched when an error is
    // returned.
    if (found->second.productError == ZEL::PA::ERROR_NO_ERROR)
        name = found->second.product;
    return found->second.productError;
}

eError NamingEasyPAL::getInternalName(const UPID& upid, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    // An unknown product gets a default entry here, in contrast to the not-found answer of
    // getProductName.
    const Names& names = m_names[upid];
    if (names.internalError == ZEL::PA::ERROR_NO_ERROR)
        name = names.internal;
    return names.internalError;
}

eError NamingEasyPAL::getBinaryName(const UPID& upid, std::int32_t target, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    const Names& names = m_names[upid];
    // Target 1 is the only one with a binary name; other values test the caller's error path.
    if (target != 1)
        return ZEL::PA::ERROR_INVALID_ARGUMENT;
    if (names.binaryError == ZEL::PA::ERROR_NO_ERROR)
        name = names.binary;
    return names.binaryError;
}

std::unique_ptr<FakeInstaller> FakeInstaller::create(const zel::installer::InstallerConfiguration& configuration)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Recorded at creation, so created() also lists installers that never ran or that failed.
    g_created.push_back(configuration);
    return std::unique_ptr<FakeInstaller>(new FakeInstaller(configuration));
}

zel::installer::InstallResult FakeInstaller::install()
{
    FakeBehaviour behaviour;
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        // Copied, so the rest of the install works without the mutex. A path without a set
        // behaviour gets a default one.
        behaviour = g_behaviours[m_configuration.installerPath];
        // Counted before the wait, so held installs add up: two held together raise g_active to 2,
        // and mostAtOnce reports 2 even after both have ended.
        g_mostAtOnce = std::max(g_mostAtOnce, ++g_active);
        // Waiting gives up the mutex, which lets other installers enter and release set the flag.
        if (behaviour.hold)
            g_released.wait(lock, [] { return g_isReleased; });
    }
    // Lowers the count on every way out, including the throws below. It takes the mutex itself, so
    // the lock above must have ended by then, which is why that lock has its own block.
    struct Leave {
        ~Leave()
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            --g_active;
        }
    } leave;
    if (m_configuration.progress)
        m_configuration.progress(0.0f);
    switch (behaviour.raise) {
    case FakeBehaviour::InstallerError:
        throw zel::installer::Exception(behaviour.code, behaviour.detail);
    case FakeBehaviour::RuntimeError:
        throw std::runtime_error(behaviour.detail);
    case FakeBehaviour::OtherError:
        throw std::logic_error(behaviour.detail);
    // An int isn't a std::exception, so this reaches handlers that catch anything at all.
    case FakeBehaviour::NotAnException:
        throw 42;
    case FakeBehaviour::Nothing:
        break;
    }
    zel::installer::InstallResult result;
    result.restartState = behaviour.restartState;
    result.succeeded = behaviour.succeeded;
    result.messages = behaviour.messages;
    // Full progress is reported for a success only; a failed result ends with the 0 reported at
    // the start.
    if (result.succeeded && m_configuration.progress)
        m_configuration.progress(1.0f);
    return result;
}

void FakeInstaller::reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_behaviours.clear();
    g_created.clear();
    g_isReleased = false;
    // Call reset when no install is running: one that ended afterwards would take the count from 0
    // to -1.
    g_active = 0;
    g_mostAtOnce = 0;
}

void FakeInstaller::behave(const std::wstring& installerPath, FakeBehaviour behaviour)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_behaviours[installerPath] = std::move(behaviour);
}

void FakeInstaller::release()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_isReleased = true;
    }
    // Wakes all waiting installs, not just one, and does so after the mutex is free so they can
    // take it at once.
    g_released.notify_all();
}

std::vector<zel::installer::InstallerConfiguration> FakeInstaller::created()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_created;
}

int FakeInstaller::mostAtOnce()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_mostAtOnce;
}

Recorder::Recorder(client::InstallerManager& manager)
{
    using client::InstallableArtifact;
    connect(&manager, &client::InstallerManager::enqueued, this,
        [this](const InstallableArtifact& a) { events << "enqueued " + a.name; });
    connect(&manager, &client::InstallerManager::started, this,
        [this](const InstallableArtifact& a) { events << "started " + a.name; });
    connect(&manager, &client::InstallerManager::progress, this,
        [this](const InstallableArtifact& a, float value) { events << QStringLiteral("progress %1 %2").arg(a.name).arg(value); });
    connect(&manager, &client::InstallerManager::succeeded, this, [this](const InstallableArtifact& a, bool reinstall) {
        events << "succeeded " + a.name;
        // Filled by successes and failures alike, while errors grows with failures only. After one
        // success and one failure there are two flags and one error, so the indexes don't match.
        reinstallFlags.push_back(reinstall);
    });
    connect(&manager, &client::InstallerManager::failed, this,
        [this](const InstallableArtifact& a, const client::Error& error, bool reinstall) {
            events << "failed " + a.name;
            errors.push_back(error);
            reinstallFlags.push_back(reinstall);
        });
    connect(&manager, &client::InstallerManager::restartRequired, this, [this] { events << QStringLiteral("restart"); });
}

int Recorder::count(const QString& prefix) const
{
    int n = 0;
    // Matches the start of the text: "started" counts all starts, and "started A" also counts an
    // artifact named AB.
    for (const QString& event : events)
        n += event.startsWith(prefix) ? 1 : 0;
    return n;
}

void FakeScan::finish(const std::vector<std::pair<UPID, VersionNumber>>& products)
{
    list.clear();
    for (const auto& [id, installed] : products) {
        client::InstalledProduct product;
        product.upid = id;
        product.version = installed;
        list.push_back(product);
    }
    // Emitted once the list is complete, because receivers may read it straight away.
    emit finished(Success);
}

} // namespace deploytest
