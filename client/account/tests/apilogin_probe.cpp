// A second start of the client's sign-in, for the tests: builds the facade and an ApiLogIn
// against the development service on 127.0.0.1:<port> and either signs in with a user name and
// password ("login USER PASSWORD") or from the stored token ("auto"). Prints every state change,
// sign-in and error text, one per line, and ends once the outcome is known.
#include <QCoreApplication>
#include <QTimer>

#include "ApiLogIn.h"
#include "VelmoApi.h"
#include "Configuration.h"
#include "startup/TypeRegistrations.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zel::cloud::client;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QCoreApplication application(argc, argv);
    registerMetaTypes();
    Configuration configuration;
    configuration.setApiScheme("http");
    configuration.setApiHostname("127.0.0.1");
    configuration.setApiPort(static_cast<quint16>(std::atoi(argv[1])));
    configuration.setApiAppToken("orvane-dev-application-token");
    VelmoApi api(&configuration);
    ApiLogIn logIn(api);
    QObject::connect(&logIn, &ILogIn::authenticationStateChanged, [&](LogInModel::AuthenticationState state) {
        std::printf("state %d\n", int(state));
        if (state != LogInModel::authenticating)
            application.quit();
    });
    QObject::connect(&logIn, &ILogIn::userSuccessfullyLoggedIn,
        [](const QString& user) { std::printf("user [%s]\n", user.toStdString().c_str()); });
    QObject::connect(&logIn, &ILogIn::errorChanged,
        [](const QString& error) { std::printf("error [%s]\n", error.toStdString().c_str()); });
    const std::string mode = argv[2];
    if (mode == "login" && argc == 5)
        logIn.logIn(argv[3], argv[4]);
    else if (mode == "auto")
        logIn.autoLogIn();
    else
        return 2;
    if (logIn.authenticationState() == LogInModel::notAuthenticated) {
        std::printf("nothing started\n");
        return 0;
    }
    QTimer::singleShot(10000, &application, [] { std::exit(3); });
    application.exec();
    std::fflush(stdout);
    return 0;
}
