#include "AutoLogInConnector.h"

#include "ILogIn.h"
#include "IPloomApplication.h"
#include "SelfUpdateCheck.h"

namespace zel::cloud::client {

AutoLogInConnector::AutoLogInConnector(ILogIn& apiLogIn, SelfUpdateCheck& check, IPloomApplication& daemon)
{
    // Direct: it runs on the thread that reports the check's answer, before anything queued after it.
    connect(
        &check, &SelfUpdateCheck::upToDate, this,
        [&apiLogIn, &daemon] {
            // A daemon that is installed but has nobody signed in (or cannot say) wants no sign-in.
            if (daemon.isDaemonInstalled() && !daemon.isLoggedIn())
                return;
            apiLogIn.autoLogIn();
        },
        Qt::DirectConnection);
}

} // namespace zel::cloud::client
