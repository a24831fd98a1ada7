// The client program's configuration as a build for a development service would have it, with
// the service's address taken from the test that starts the program: each test runs its own
// service on free ports of 127.0.0.1, which no build-time setting can name. Linked into the test
// build of the program ahead of the client library, whose own copy is then not used.
#include <QByteArray>
#include <QString>

#include <cstdlib>

namespace {

QString fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromUtf8(value) : QString();
}

quint16 loopbackPort()
{
    const char* value = std::getenv("ORVANE_TEST_API_PORT");
    return value ? static_cast<quint16>(std::atoi(value)) : 0;
}

} // namespace

// The defaults are read from the environment at construction, so the literal form the client's
// build uses is replaced by a plain conversion here.
#undef QStringLiteral
#define QStringLiteral(text) QString(text)
#define ORVANE_API_HOST "127.0.0.1"
#define ORVANE_API_SCHEME "http"
#define ORVANE_API_PORT loopbackPort()
#define ORVANE_WEBSOCKET_URL fromEnvironment("ORVANE_TEST_WEBSOCKET_URL")
#define ORVANE_API_APP_TOKEN fromEnvironment("ORVANE_TEST_API_APP_TOKEN")

#include "Configuration.cpp"
