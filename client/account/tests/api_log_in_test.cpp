/*
 * Drives ApiLogIn against the development service and compares three records of each sign-in: the
 * signals it emitted, the calls the service counted and the entry left in the credential store.
 * The fixture builds an ApiLogIn on the facade's api and collects its signals; a test then
 * prepares the store or the service, acts, waits until the attempt is over and compares. What the
 * next start of the client would do is tested in a separate probe process that talks to the same
 * service port. The store is the state both processes share, so each test must have its store in
 * place before it signs in.
 */
#include "FacadeFixture.h"
#include "ServiceReplies.h"

#include "ApiLogIn.h"
#include "oslayer/Credentials.h"
#include "testsupport/CommandOutput.h"
#include "testsupport/PrivateSecretService.h"

#include "velmo/api/auth/proto/url_token.pb.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace facadetest;
using client::LogInModel;

namespace {

// The entry under which the tests plant and read the refresh token. The secret-tool command in the
// first test spells the same name out again, so the two must change together.
const char* const kTarget = "Orvane/API";

std::string stored(bool* found = nullptr)
{
    std::string secret;
    const bool present = zel::os::readGenericCredential(kTarget, secret);
    if (found)
        *found = present;
    return present ? secret : std::string("<none>");
}

std::string output(const std::string& command) { return zel::test::commandOutput(command); }

// Every file below the test's machine (system root, home and XDG folders) that holds the text.
QStringList filesHolding(const QString& text)
{
    QStringList holders;
    // Starts one level above the system root, so its sibling folders are searched too: a root of
    // /tmp/m/system makes the walk begin at /tmp/m.
    const QString machine = QFileInfo(QString::fromLocal8Bit(std::getenv("ZEL_SYSTEM_ROOT"))).dir().path();
    // Without the Hidden flag the iterator would pass over dot files and dot folders, where
    // settings are commonly kept, and a token written there would go unnoticed.
    QDirIterator it(machine, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened counts as not holding the text. An empty text is contained
        // in every file, so callers need a non-empty one.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            holders << file.fileName();
    }
    return holders;
}

// A successful sign-in answer that sets an access token but no refresh token, for the case where
// there is nothing new to store.
zel::devservice::Reply signInReplyWithoutRefreshToken()
{
    zel::cloud::api::auth::url_token::ServerToClient reply;
    auto* head = reply.mutable_response_head();
    head->set_id("test");
    head->set_timestamp(1.0);
    head->set_status(zel::cloud::api::base::ResponseHead::OK);
    reply.mutable_response_body()->mutable_access()->set_token("acc-canned");
    zel::devservice::Reply canned;
    // SerializeToArray writes into a buffer the caller provides and fails if it is too small, so
    // the body gets its exact size first.
    canned.body.resize(reply.ByteSizeLong());
    reply.SerializeToArray(canned.body.data(), static_cast<int>(canned.body.size()));
    return canned;
}

} // namespace

class SignIn : public FacadeFixture {
protected:
    void SetUp() override
    {
        FacadeFixture::SetUp();
        makeLogIn();
    }
    // ApiLogIn is built on *api, so it is destroyed before the base fixture's TearDown runs.
    void TearDown() override
    {
        logIn.reset();
        FacadeFixture::TearDown();
    }

    // Replaces the ApiLogIn and forgets the signals of the former one. It has to be called again
    // after freshFacade(), so that the new object is bound to the api then in use.
    void makeLogIn()
    {
        logIn = std::make_unique<client::ApiLogIn>(*api);
        states.clear();
        users.clear();
        errors.clear();
        // With the application as context object, a signal emitted on another thread is queued to
        // the application's thread instead of changing these lists from outside.
        QObject::connect(logIn.get(), &client::ILogIn::authenticationStateChanged, application.get(),
            [this](LogInModel::AuthenticationState state) { states.push_back(state); });
        QObject::connect(logIn.get(), &client::ILogIn::userSuccessfullyLoggedIn, application.get(),
            [this](const QString& user) { users << user; });
        QObject::connect(logIn.get(), &client::ILogIn::errorChanged, application.get(),
            [this](const QString& error) { errors << error; });
    }

    // Waits until the sign-in has left "authenticating".
    void settleSignIn()
    {
        EXPECT_TRUE(waitFor([&] { return logIn->authenticationState() != LogInModel::authenticating; }));
        settle();
    }

    // Runs the probe as its own process and returns what it prints. Its error stream is dropped,
    // so that log output cannot disturb the exact comparisons.
    std::string probe(const std::string& arguments)
    {
        return output(std::string(APILOGIN_PROBE) + " " + std::to_string(service->port()) + " " + arguments + " 2>/dev/null");
    }

    std::unique_ptr<client::ApiLogIn> logIn;
    std::vector<LogInModel::AuthenticationState> states;
    QStringList users;
    QStringList errors;
};

using State = LogInModel::AuthenticationState;
// Changes only: the initial notAuthenticated is not signalled and so does not appear at the front.
const std::vector<State> kSignedIn = {LogInModel::authenticating, LogInModel::authenticated};
const std::vector<State> kRefused = {LogInModel::authenticating, LogInModel::notAuthenticated};

TEST_F(SignIn, SignInKeepsTheTokenInTheSecretServiceOnlyAndTheNextStartUsesItUntilSignOut)
{
    zel::test::PrivateSecretService keyring;
    ASSERT_TRUE(keyring.ready());

    logIn->logIn(demoUser, demoPassword);
    settleSignIn();
    EXPECT_EQ(states, kSignedIn);
    EXPECT_EQ(users, QStringList{demoUser});
    EXPECT_EQ(logIn->error(), "");
    const std::string token = recorder->lastRefreshToken().toStdString();
    // The file search below would match every readable file if the token were empty.
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(stored(), token);
    // Reads the entry with an independent tool, which shows that the token is in the Secret
    // Service itself and not merely in something readGenericCredential can reach.
    EXPECT_EQ(output("secret-tool lookup target Orvane/API"), token);
    EXPECT_EQ(filesHolding(QString::fromStdString(token)), QStringList());

    // The next start, a process of its own, signs in from the stored token.
    service->control().resetCallCounts();
    // State 1 is authenticating and 2 authenticated. The user line is empty because a sign-in from
    // a token involves no typed name.
    EXPECT_EQ(probe("auto"), "state 1\nuser []\nstate 2\n");
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 1);
    EXPECT_EQ(service->control().lastRequest(dev::endpoint::refreshToken)->headers.at("authorization"), "Bearer " + token);

    logIn->logOut();
    settle();
    EXPECT_EQ(recorder->count("userLoggedOut"), 1);
    EXPECT_EQ(logIn->authenticationState(), LogInModel::notAuthenticated);
    bool found = false;
    // Sign-out overwrites the entry with an empty string instead of removing it. The probe then
    // starts nothing, and the refresh count stays at the 1 from before.
    EXPECT_EQ(stored(&found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(probe("auto"), "nothing started\n");
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 1);
}

TEST_F(SignIn, WithoutASecretServiceTheSignInWorksButIsNotKept)
{
    zel::os::installCredentialStore(zel::os::secretServiceCredentials());
    logIn->logIn(demoUser, demoPassword);
    settleSignIn();
    EXPECT_EQ(states, kSignedIn);
    // The failed store shows up in the log alone; the state changes are those of an ordinary
    // success.
    const auto lines = LogCapture::lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Error in storing refresh token. CredWriteW() - errno 1312") != std::string::npos;
    }));
    // The token must not end up in a file as a substitute for the keyring.
    EXPECT_EQ(filesHolding(recorder->lastRefreshToken()), QStringList());
    EXPECT_EQ(probe("auto"), "nothing started\n");
}

TEST_F(SignIn, OutcomesOfSignInFollowTheServiceAndTheStoredTokenChangesOnlyOnSuccess)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        std::vector<State> states;
        QStringList errors;
        std::string storedAfter;
    };
    // The lambdas capture this, so they use the logIn in place when their case runs. Calls through
    // impl() bypass ApiLogIn, which therefore never shows authenticating for them: a failure
    // changes no state, and a created account goes straight to authenticated.
    const std::vector<Case> cases = {
        {"wrong password: the service's message, nothing stored", [] {},
            [this] { logIn->logIn(demoUser, "wrong"); }, kRefused, {"The user name or the password is wrong."}, "<none>"},
        {"stored token refused: error stays empty, token untouched",
            [] { zel::os::writeGenericCredential(kTarget, "stale-token"); }, [this] { logIn->autoLogIn(); }, kRefused, {},
            "stale-token"},
        {"empty stored token: nothing started", [] { zel::os::writeGenericCredential(kTarget, ""); },
            [this] { logIn->autoLogIn(); }, {}, {}, ""},
        {"success without a refresh token keeps the stored one",
            [this] {
                zel::os::writeGenericCredential(kTarget, "previous-token");
                service->control().setCannedReply(dev::endpoint::logIn, signInReplyWithoutRefreshToken());
            },
            [this] { logIn->logIn(demoUser, demoPassword); }, kSignedIn, {}, "previous-token"},
        {"a failure while not authenticated changes the error only", [] {},
            [this] { impl().startLogIn(demoUser, "wrong"); }, {}, {"The user name or the password is wrong."}, "<none>"},
        {"account creation signs in and stores its token", [] {},
            [this] { impl().startAccountCreation("fresh@velmora.example", "long-password", "", ""); },
            {LogInModel::authenticated}, {}, "<new>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zel::os::installCredentialStore(zel::os::memoryCredentials());
        freshFacade();
        makeLogIn();
        c.arrange();
        c.act();
        settle();
        if (logIn->authenticationState() == LogInModel::authenticating)
            settleSignIn();
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(errors, c.errors);
        // The "<new>" token is known only once the service has issued it, so it is looked up after
        // the act.
        const std::string expected = c.storedAfter == "<new>" ? recorder->lastRefreshToken().toStdString() : c.storedAfter;
        EXPECT_EQ(stored(), expected);
    }
}

TEST_F(SignIn, SignInWhileOneRunsOrWhileSignedInStartsNothing)
{
    // The delay keeps the first sign-in running while the next two calls are made.
    service->control().delayReplies(dev::endpoint::logIn, std::chrono::milliseconds(200));
    logIn->logIn(demoUser, demoPassword);
    logIn->logIn(demoUser, demoPassword);
    // autoLogIn starts nothing without a stored token, so one is planted; otherwise the zero
    // refresh calls at the end would prove nothing.
    zel::os::writeGenericCredential(kTarget, "some-token");
    logIn->autoLogIn();
    settleSignIn();
    logIn->logIn(demoUser, demoPassword);
    settle();
    EXPECT_EQ(states, kSignedIn);
    EXPECT_EQ(service->callCount(dev::endpoint::logIn), 1);
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 0);
}

TEST_F(SignIn, ExpiredAccessTokenIsRefreshedOnceAndTheStoredTokenStays)
{
    logIn->logIn(demoUser, demoPassword);
    settleSignIn();
    const std::string token = stored();
    service->expireAccessTokensNow();
    // This request meets the expired access token. The facade has to refresh it and still deliver
    // one result, without touching the stored token.
    impl().startOwnedProductsRetrieval();
    settle();
    EXPECT_EQ(recorder->count("ownedProductsResult n=2"), 1);
    EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 1);
    EXPECT_EQ(stored(), token);
}
