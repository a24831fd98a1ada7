/*
 * Tests the sign-in at the toolkit daemon layer by layer. PloomLogIn runs against a scripted
 * daemon that records the questions it is asked, and PloomLogInApplication against a fake client
 * whose futures deliver values or exceptions, which it must turn into plain true or false. The
 * last test joins both with ApiLogIn, the self-update check and a stored token: once the check has
 * ended, the daemon's answers decide whether the account is signed in from that token. Each case
 * builds its own daemon, so no answer or recorded call carries over.
 */
#include "FacadeFixture.h"

#include "ApiLogIn.h"
#include "ApiSelfUpdateCheck.h"
#include "AutoLogInConnector.h"
#include "IPloomApplication.h"
#include "LogInConnector.h"
#include "LogInModel.h"
#include "PloomLogIn.h"
#include "PloomLogInApplication.h"
#include "RememberLastLoggedInUsernameConnector.h"
#include "oslayer/Credentials.h"
#include "ploom/Application.h"
#include "ploom/Exception.h"
#include "ploom/messenger/PLOOMMessengerException.h"
#include "testsupport/PrivateSecretService.h"

#include <QSignalSpy>

#include <exception>
#include <future>
#include <optional>

using namespace facadetest;
using client::LogInModel;

namespace {

// A toolkit daemon as PloomLogIn sees it; it records every question in order.
class ScriptedDaemon : public client::IPloomApplication {
public:
    // Records the user name but not the password, so an accepted sign-in appears in the calls as
    // "login anna".
    bool login(const QString& username, const QString&) override
    {
        calls << "login " + username;
        return loginAnswer;
    }
    bool logout() override
    {
        calls << "logout";
        return logoutAnswer;
    }
    bool isConnected() override
    {
        calls << "connected";
        return connected;
    }
    bool isLoggedIn() override
    {
        calls << "loggedIn";
        return loggedIn;
    }
    bool isDaemonInstalled() override
    {
        calls << "installed";
        return installed;
    }

    // Everything answers yes by default, so a script only has to switch off the answers its case
    // is about.
    bool installed = true, connected = true, loggedIn = true, loginAnswer = true, logoutAnswer = true;
    QStringList calls;
};

// A request that has already finished. The future keeps the shared state alive after the local
// promise is gone, so the caller gets the value without waiting.
template <typename T>
ploom::Task<T> answered(T value)
{
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return {1, promise.get_future()};
}

// Separate from the template because set_value takes no argument for void.
inline ploom::Task<void> answered()
{
    std::promise<void> promise;
    promise.set_value();
    return {1, promise.get_future()};
}

// The error surfaces when the result is fetched, not when the request is made. T appears in no
// parameter, so callers have to name it.
template <typename T>
ploom::Task<T> raising(std::exception_ptr error)
{
    std::promise<T> promise;
    promise.set_exception(error);
    return {1, promise.get_future()};
}

// The daemon client: either every request answers (true where it asks), or each raises `failure`.
class FakeDaemonClient : public ploom::IApplication {
public:
    // Null means that requests answer normally.
    std::exception_ptr failure;
    // Only the signed-in question fails.
    std::exception_ptr loggedInFailure;
    bool installed = true;
    bool loggedIn = true;
    std::string lastUsername, lastPassword;

    ploom::Task<void> getLoginUiCommand() override { return answered(); }
    ploom::Task<bool> pingDaemon() override { return failure ? raising<bool>(failure) : answered(true); }
    ploom::Task<bool> pingClavoraApi() override { return failure ? raising<bool>(failure) : answered(true); }
    // Returns a plain bool and has no future to carry an error, so a failure is thrown from the
    // call itself.
    bool isDaemonInstalled() override
    {
        if (failure)
            std::rethrow_exception(failure);
        return installed;
    }
    ploom::Task<bool> isLoggedIn() override
    {
        // The general failure wins if both are set.
        if (failure || loggedInFailure)
            return raising<bool>(failure ? failure : loggedInFailure);
        return answered(loggedIn);
    }
    // The credentials are recorded before the outcome is chosen, so they can be inspected even
    // when the request fails.
    ploom::Task<void> login(const ploom::Credentials& credentials) override
    {
        lastUsername = credentials.username;
        lastPassword = credentials.password;
        return failure ? raising<void>(failure) : answered();
    }
    ploom::Task<void> logout() override { return failure ? raising<void>(failure) : answered(); }
    ploom::Task<ploom::SoundSearchResponse> soundSearch(const ploom::SoundSearchRequest&) override { return unused<ploom::SoundSearchResponse>(); }
    ploom::Task<std::string> getDownloadPath() override { return unused<std::string>(); }
    ploom::Task<std::string> soundDownloadUrl(std::uint64_t) override { return unused<std::string>(); }
    ploom::Task<std::string> downloadProductInfoXml() override { return unused<std::string>(); }
    ploom::Task<std::vector<std::string>> syncEvents(const ploom::SyncEventsRequest&) override
    {
        return unused<std::vector<std::string>>();
    }
    ploom::Task<std::string> syncApplication(const ploom::SyncApplicationRequest&) override { return unused<std::string>(); }

private:
    // For requests that the sign-in has no use for: each fails through its future, so a caller
    // that fetches such a result gets an exception and not a made-up value.
    template <typename T>
    ploom::Task<T> unused()
    {
        return raising<T>(std::make_exception_ptr(ploom::Exception("not used by the sign-in")));
    }
};

} // namespace

TEST(PloomLogIn, SignsInAndOutAtTheDaemonWithTheStatesAndTextsOfEachAnswer)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedDaemon&)> script;
        // Run in order on one PloomLogIn: "in" logs in with a name and password, "in-no-password",
        // "in-no-name", "out" logs out.
        std::vector<const char*> steps;
        // Numeric value of the authentication state: 0 is notAuthenticated, 2 authenticated.
        int state;
        QString error;
        QStringList calls;
        // Counts changes only. An accepted sign-in is one signal, straight from 0 to 2, and a
        // refused one leaves the state at 0 and gives none.
        int stateSignals;
    };
    // The questions stop at the first no: installed, then connected, then the request itself, with
    // sign-out asking loggedIn before logout. "Signed out" therefore records three calls for "in"
    // and four for "out", with two signals. Without an installed daemon, "in" succeeds at once and
    // "out" leaves the state at 2, so the two steps record just two "installed" questions and one
    // signal.
    const Case cases[] = {
        {"not installed", [](ScriptedDaemon& d) { d.installed = false; }, {"in", "out"}, 2, "",
            {"installed", "installed"}, 1},
        {"no connection", [](ScriptedDaemon& d) { d.connected = false; }, {"in"}, 0, "No connection!",
            {"installed", "connected"}, 0},
        {"no connection on sign-out", [](ScriptedDaemon& d) { d.connected = false; }, {"out"}, 0, "No connection!",
            {"installed", "connected"}, 0},
        {"accepted", [](ScriptedDaemon&) {}, {"in"}, 2, "", {"installed", "connected", "login anna"}, 1},
        {"refused", [](ScriptedDaemon& d) { d.loginAnswer = false; }, {"in"}, 0, "Login failed!",
            {"installed", "connected", "login anna"}, 0},
        {"signed out", [](ScriptedDaemon&) {}, {"in", "out"}, 0, "",
            {"installed", "connected", "login anna", "installed", "connected", "loggedIn", "logout"}, 2},
        {"nobody to sign out keeps the error", [](ScriptedDaemon& d) { d.loginAnswer = false, d.loggedIn = false; },
            {"in", "out"}, 0, "Login failed!", {"installed", "connected", "login anna", "installed", "connected", "loggedIn"}, 0},
        {"sign-out refused keeps the state", [](ScriptedDaemon& d) { d.logoutAnswer = false; }, {"in", "out"}, 2,
            "Logout failed!", {"installed", "connected", "login anna", "installed", "connected", "loggedIn", "logout"}, 1},
        {"an empty field asks nothing", [](ScriptedDaemon&) {}, {"in-no-password", "in-no-name"}, 0, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDaemon daemon;
        c.script(daemon);
        client::PloomLogIn logIn(daemon);
        QSignalSpy states(&logIn, &client::ILogIn::authenticationStateChanged);
        // Copying each step into a std::string makes the comparisons below compare text; on the
        // const char* elements they would compare pointers.
        for (const std::string step : c.steps) {
            if (step == "in")
                logIn.logIn("anna", "secret");
            else if (step == "in-no-password")
                logIn.logIn("anna", "");
            else if (step == "in-no-name")
                logIn.logIn("", "secret");
            else
                logIn.logOut();
        }
        EXPECT_EQ(logIn.authenticationState(), c.state);
        EXPECT_EQ(logIn.error(), c.error);
        EXPECT_EQ(daemon.calls, c.calls);
        EXPECT_EQ(states.count(), c.stateSignals);
    }
}

TEST(PloomLogInApplication, EveryFailureOfTheDaemonClientIsFalseAndNothingLeaves)
{
    // Different exception types, as the daemon client and its messenger can raise them. Each one
    // reaches the application both through futures and, from isDaemonInstalled, as a direct throw.
    const std::exception_ptr failures[] = {
        std::make_exception_ptr(ploom::Exception("login failed")),
        std::make_exception_ptr(ploom::NotLoggedInException("not signed in")),
        std::make_exception_ptr(ploom::messenger::TimeoutException("no reply within the time-out")),
        std::make_exception_ptr(ploom::messenger::CommunicationException("connection lost")),
    };
    for (const auto& failure : failures) {
        FakeDaemonClient daemon;
        daemon.failure = failure;
        client::PloomLogInApplication application(daemon);
        // An exception that escaped one of these calls would end the test here, so getting past
        // all five is part of the check.
        EXPECT_FALSE(application.login("anna", "secret"));
        EXPECT_FALSE(application.logout());
        EXPECT_FALSE(application.isConnected());
        EXPECT_FALSE(application.isLoggedIn());
        EXPECT_FALSE(application.isDaemonInstalled());
    }

    FakeDaemonClient daemon;
    client::PloomLogInApplication application(daemon);
    EXPECT_TRUE(application.login(QString::fromUtf8("jürgen"), QString::fromUtf8("pässword")));
    // The name has to arrive as UTF-8: ü, U+00FC, becomes the two bytes C3 BC, where Latin-1 would
    // give the single byte FC.
    EXPECT_EQ(daemon.lastUsername, "j\xc3\xbcrgen");
    EXPECT_EQ(daemon.lastPassword, "p\xc3\xa4ssword");
    EXPECT_TRUE(application.logout());
    EXPECT_TRUE(application.isConnected());
    EXPECT_TRUE(application.isLoggedIn());
    EXPECT_TRUE(application.isDaemonInstalled());
    // The request still succeeds but now answers no, which shows that the answer is passed on and
    // not just the success of asking.
    daemon.loggedIn = false;
    EXPECT_FALSE(application.isLoggedIn());
}

TEST(PloomLogInApplication, TheRealClientOnAFreshMachineHasNoDaemon)
{
    ploom::Application daemon;
    client::PloomLogInApplication application(daemon);
    EXPECT_FALSE(application.isDaemonInstalled());
}

class AutoLogIn : public FacadeFixture {};

TEST_F(AutoLogIn, UpToDateSignsInFromTheStoredTokenUnlessTheDaemonHasNobodySignedIn)
{
    // Before the keyring's bus connection: a variable added later moves the environment under the
    // bus's worker thread, which reads it at any time.
    qputenv("ZEL_CLIENT_SELF_UPDATE", "skip");
    zel::test::PrivateSecretService keyring;
    ASSERT_TRUE(keyring.ready());
    const zel::commons::VersionNumber system{10, 0, 0, 0, false};
    const auto ownUpid = zel::commons::UPID::fromString("5d0c8a52-6f1e-4c1b-9a37-0b8e2f6d4c19");
    // A sign-in from a stored token reports an empty user name. This earlier name must survive it,
    // which is compared at the end of each case.
    configuration->setLastLoggedInUsername("earlier@velmora.example");

    struct Case {
        const char* name;
        std::optional<bool> daemonLoggedIn; // none: the real client, no daemon installed
        // Makes the fake's signed-in question raise an error; the true next to it in the table is
        // then never delivered.
        bool failing;
        bool signsIn;
    };
    // Those without a sign-in first: a sign-in turns the stored token over.
    const Case cases[] = {
        {"installed, nobody signed in", false, false, false},
        {"installed, the question fails", true, true, false},
        {"installed, somebody signed in", true, false, true},
        {"not installed", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because a sign-in replaces the stored token and the sign-out
        // after it leaves the entry empty.
        ASSERT_EQ(zel::os::writeGenericCredential("Orvane/API", serviceRefreshToken()), zel::os::CredError::Success);
        service->control().resetCallCounts();
        FakeDaemonClient fake;
        fake.loggedIn = c.daemonLoggedIn.value_or(false);
        // Only the signed-in question may fail here. The general failure would also turn
        // isDaemonInstalled into false, and the case would look like "not installed", which does
        // sign in.
        if (c.failing)
            fake.loggedInFailure = std::make_exception_ptr(ploom::messenger::TimeoutException("no reply"));
        std::unique_ptr<ploom::Application> real;
        ploom::IApplication* daemon = &fake;
        // The fake's values do not matter in this case, as the real client takes its place. Its
        // owner is declared before the objects that refer to it and so is destroyed after them.
        if (!c.daemonLoggedIn) {
            real = std::make_unique<ploom::Application>();
            daemon = real.get();
        }
        client::PloomLogInApplication ploomApplication(*daemon);
        client::ApiLogIn apiLogIn(*api);
        client::PloomLogIn ploomLogIn(ploomApplication);
        LogInModel accountModel, daemonModel;
        // Carries the state of apiLogIn over to accountModel, which is where the wait below looks
        // for it.
        client::LogInConnector modelConnector(accountModel, apiLogIn, daemonModel, ploomLogIn);
        client::RememberLastLoggedInUsernameConnector remember(*configuration, apiLogIn);
        client::ApiSelfUpdateCheck check(*api, ownUpid, {1, 9, 1, 0, false}, 1, system);
        // All connectors are in place before start(), since a signal sent during it is not
        // repeated for a listener that connects later.
        client::AutoLogInConnector connector(apiLogIn, check, ploomApplication);

        check.start();
        if (c.signsIn) {
            EXPECT_TRUE(waitFor([&] { return accountModel.authenticationState() == LogInModel::authenticated; }));
        } else {
            // Read at once, without a wait; the refresh count after settle() then shows that no
            // attempt began later either.
            EXPECT_EQ(apiLogIn.authenticationState(), LogInModel::notAuthenticated);
        }
        settle();
        EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), c.signsIn ? 1 : 0);
        // With the variable set to "skip" the check comes to its end without asking the service
        // for updates.
        EXPECT_EQ(service->callCount(dev::endpoint::updates), 0);
        EXPECT_EQ(configuration->lastLoggedInUsername(), "earlier@velmora.example");
        if (c.signsIn) {
            // The cases share *api, so a session opened by one has to be closed before the next
            // begins.
            apiLogIn.logOut();
            settle();
        }
    }
    // The environment belongs to the whole process; left set, the variable would also apply to
    // tests that run afterwards.
    qunsetenv("ZEL_CLIENT_SELF_UPDATE");
}
