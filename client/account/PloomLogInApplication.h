#pragma once

#include "IPloomApplication.h"

namespace ploom {
class IApplication;
}

namespace zel::cloud::client {

// The toolkit daemon over its client: each operation sends one request and waits for its reply
// (the client's own time-outs bound the wait). No exception of the daemon client leaves it.
class PloomLogInApplication : public IPloomApplication {
public:
    explicit PloomLogInApplication(ploom::IApplication& daemon);

    bool login(const QString& username, const QString& password) override;
    bool logout() override;
    bool isConnected() override;
    bool isLoggedIn() override;
    bool isDaemonInstalled() override;

private:
    ploom::IApplication& m_daemon;
};

} // namespace zel::cloud::client
