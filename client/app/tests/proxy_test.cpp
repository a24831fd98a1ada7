#include "Configuration.h"
#include "system/ProxySetUp.h"

#include <QNetworkProxy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using namespace zel::cloud::client;

namespace {

// Sets or removes environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const std::optional<std::string>& value)
    {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace

TEST(Proxy, DetectedFromTheVariableOrTheSystem)
{
    struct Case {
        const char* name;
        std::optional<std::string> variable;
        std::optional<std::string> systemProxy; // https_proxy, which Qt reads as the system setting
        QString expected;
    };
    const Case cases[] = {
        {"variable wins", "http://corp-proxy:8080", "http://sys-proxy:3128", "http://corp-proxy:8080"},
        {"empty variable skips the system", "", "http://sys-proxy:3128", ""},
        {"system HTTP proxy", std::nullopt, "http://sys-proxy:3128", "https://sys-proxy:3128"},
        {"no proxy anywhere", std::nullopt, std::nullopt, ""},
    };
    Configuration configuration;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment;
        environment.set("ZEL_CLIENT_PROXY_ADDRESS", c.variable);
        environment.set("https_proxy", c.systemProxy);
        environment.set("http_proxy", std::nullopt);
        environment.set("all_proxy", std::nullopt);
        environment.set("no_proxy", std::nullopt);
        EXPECT_EQ(detectProxyAddress(accountServiceUrl(configuration)), c.expected);
    }
}

TEST(Proxy, TheServiceUrlIsMadeFromTheConfiguration)
{
    Configuration configuration;
    configuration.setApiHostname("api.example");
    configuration.setApiPort(8443);
    EXPECT_EQ(accountServiceUrl(configuration), QUrl("https://api.example:8443"));
}

TEST(Proxy, OnlyAddressesWithHostAndPortAreApplied)
{
    struct Case {
        QString address;
        std::optional<quint16> port; // none: the address changes nothing
    };
    const Case cases[] = {
        {"http://proxy.example:3128", 3128},
        {"https://user:secret@proxy.example:65535", 65535},
        {"proxy.example:3128", std::nullopt},
        {"http://proxy.example", std::nullopt},
        {"http://:8080", std::nullopt},
        {"http://proxy.example:0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "previous", 1));
        const std::optional<ProxyEndpoint> applied = applyApplicationProxy(c.address);
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        ASSERT_EQ(applied.has_value(), c.port.has_value());
        if (c.port) {
            EXPECT_EQ(applied->host, "proxy.example");
            EXPECT_EQ(proxy.hostName(), "proxy.example");
            EXPECT_EQ(proxy.port(), *c.port);
            EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
            EXPECT_TRUE(proxy.user().isEmpty());
        } else {
            EXPECT_EQ(proxy.hostName(), "previous");
            EXPECT_EQ(proxy.port(), 1);
        }
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
}
