#pragma once

#include <QString>

namespace zel::cloud::client {

// What the sign-in at the toolkit daemon needs of the daemon. Every operation waits for the
// daemon's answer and reports a failure as false.
class IPloomApplication {
public:
    virtual ~IPloomApplication() = default;

    // True when the daemon accepted the sign-in.
    virtual bool login(const QString& username, const QString& password) = 0;
    // True when the sign-out request was carried out.
    virtual bool logout() = 0;
    // True when the daemon and, through it, the maker's sound service answer.
    virtual bool isConnected() = 0;
    // True when the daemon reports a signed-in user.
    virtual bool isLoggedIn() = 0;
    // True when the toolkit daemon is installed on this computer.
    virtual bool isDaemonInstalled() = 0;
};

} // namespace zel::cloud::client
