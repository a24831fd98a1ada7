/*
 * Turns the daemon client's futures into plain yes-or-no answers. Each method hands answer() a
 * lambda that makes the call and, where there is a future, waits on it. Since get() rethrows the
 * failure a future carries, both the request and the wait must stay inside that lambda, or the
 * exception would reach the caller.
 */
#include "PloomLogInApplication.h"

#include "AccountLoggingCategories.h"
#include "ploom/IApplication.h"

#include <QDebug>

#include <exception>

namespace zel::cloud::client {

namespace {

// The daemon client reports refusals, time-outs and lost connections as exceptions; here each of
// them is an answer of false. Its texts never hold the credentials.
template <typename Operation>
bool answer(const char* name, Operation operation)
{
    try {
        return operation();
    } catch (const std::exception& e) {
        qCDebug(logPloomLogIn).noquote() << name << "failed:" << e.what();
    } catch (...) {
        qCDebug(logPloomLogIn).noquote() << name << "failed";
    }
    return false;
}

} // namespace

PloomLogInApplication::PloomLogInApplication(ploom::IApplication& daemon)
    : m_daemon(daemon) {}

bool PloomLogInApplication::login(const QString& username, const QString& password)
{
    return answer("PLOOM login request", [&] {
        // Nothing is read from the reply: a refusal comes out of get() as an exception, so
        // reaching the next line means the daemon accepted.
        m_daemon.login(ploom::Credentials{username.toStdString(), password.toStdString()}).future.get();
        return true;
    });
}

bool PloomLogInApplication::logout()
{
    return answer("PLOOM logout request", [&] {
        m_daemon.logout().future.get();
        return true;
    });
}

bool PloomLogInApplication::isConnected()
{
    return answer("PLOOM connection check", [&] {
        // The second ping is sent only after the daemon itself has answered true.
        if (!m_daemon.pingDaemon().future.get())
            return false;
        return m_daemon.pingClavoraApi().future.get();
    });
}

bool PloomLogInApplication::isLoggedIn()
{
    return answer("PLOOM signed-in check", [&] { return m_daemon.isLoggedIn().future.get(); });
}

bool PloomLogInApplication::isDaemonInstalled()
{
    return answer("PLOOM installed check", [&] { return m_daemon.isDaemonInstalled(); });
}

} // namespace zel::cloud::client
