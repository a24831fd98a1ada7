#include "RememberLastLoggedInUsernameConnector.h"

#include "ILogIn.h"
#include "Configuration.h"
#include "AccountLoggingCategories.h"

namespace zel::cloud::client {

RememberLastLoggedInUsernameConnector::RememberLastLoggedInUsernameConnector(Configuration& configuration, ILogIn& apiLogIn)
{
    connect(&apiLogIn, &ILogIn::userSuccessfullyLoggedIn, &configuration, [&configuration](const QString& username) {
        // A sign-in from the stored token has no user name and keeps the remembered one.
        if (!username.isEmpty())
            configuration.setLastLoggedInUsername(username);
        qCDebug(logLogin) << "LastLoggedInUsername" << configuration.lastLoggedInUsername();
    });
}

} // namespace zel::cloud::client
