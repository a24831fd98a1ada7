#pragma once

// gtest first: the service client's U() macro would break gtest's templates.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QThread>

#include "VelmoApi.h"
#include "VelmoApiDefaultImplementation.h"
#include "Configuration.h"
#include "devservice/DevService.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace facadetest {

namespace client = zel::cloud::client;
namespace sdk = zel::cloud::sdk;
namespace dev = zel::devservice;

inline const char* const demoUser = "demo@velmora.example";
inline const char* const demoPassword = "demo-password";
inline const char* const grainfield = "5a0f6c2e-1b3d-4e8f-9a7c-0d2e4f6a8b10";
inline const char* const lowtide = "7c1e2d3f-4a5b-4c6d-8e7f-901a2b3c4d5e";

// Every Qt message of the test program, for the checks that no secret reaches the log.
class LogCapture {
public:
    static void install();
    static std::vector<std::string> lines();
    static void clear();
};

// The facade's signals as text, in the order a receiver got them.
class Recorder : public QObject {
public:
    explicit Recorder(client::VelmoApi& api);

    QStringList events() const;
    // The refresh token of the last loginResult.
    QString lastRefreshToken() const;
    // The thread each signal was received on, in order.
    std::vector<QThread*> threads() const;
    int count(const QString& prefix) const;

private:
    void add(const QString& event);

    mutable std::mutex m_mutex;
    QStringList m_events;
    QString m_refreshToken;
    std::vector<QThread*> m_threads;
};

QString describe(const client::VelmoApi::Result& result);

// A development service on a free loopback port, a configuration pointing at it and the facade.
class FacadeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<dev::DevService> startService();
    // A new service and a new facade pointed at it, for the next case of a table.
    void freshFacade();
    // A refresh token issued by the service to the demo user, without the facade.
    std::string serviceRefreshToken();
    void pointAt(const dev::DevService& target);

    client::VelmoApiImpl& impl() { return api->impl(); }
    client::VelmoApiDefaultImplementation& facade()
    {
        return static_cast<client::VelmoApiDefaultImplementation&>(api->impl());
    }
    // Waits until every queued request has run, then delivers their queued signals.
    void settle();
    // Bounded wait; the bound only catches a hang.
    bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000);
    // Signs the demo user in through the facade; returns the refresh token.
    QString signIn();

    std::unique_ptr<QCoreApplication> application;
    std::unique_ptr<dev::DevService> service;
    std::unique_ptr<client::Configuration> configuration;
    std::unique_ptr<client::VelmoApi> api;
    std::unique_ptr<Recorder> recorder;
};

} // namespace facadetest
