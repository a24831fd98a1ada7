/*
 * Checks how LogInConnector carries sign-in state and error text from two sign-ins into two
 * separate models. The account side uses a real ApiLogIn against the development service, and the
 * other side is a scripted sign-in whose signals the tests emit themselves. Spies on the models
 * record what changed and in which order. The second test puts the scripted sign-in on another
 * thread to see where the model emits its own signal.
 */
#include "FacadeFixture.h"

#include "ApiLogIn.h"
#include "LogInConnector.h"
#include "LogInModel.h"

#include <QSignalSpy>

using namespace facadetest;
using client::LogInModel;

namespace {

// A sign-in whose signals the test drives by hand.
class ScriptedLogIn : public client::ILogIn {
public:
    // The base class's requests do nothing here but note themselves, and the two getters give
    // fixed answers. A state or an error therefore reaches a model only through a signal that the
    // test emits.
    void autoLogIn() override {}
    void logIn(const QString& username, const QString& password) override { calls << "logIn " + username + " " + password; }
    void logOut() override { calls << "logOut"; }
    LogInModel::AuthenticationState authenticationState() const override { return LogInModel::notAuthenticated; }
    QString error() const override { return {}; }

    QStringList calls;
};

// The states become plain integers so that a whole sequence can be compared at once. A refused
// attempt reads 1, 0 and an accepted one 1, 2.
std::vector<int> states(const QSignalSpy& spy)
{
    std::vector<int> values;
    for (const auto& arguments : spy)
        values.push_back(arguments.at(0).value<LogInModel::AuthenticationState>());
    return values;
}

QStringList texts(const QSignalSpy& spy)
{
    QStringList values;
    for (const auto& arguments : spy)
        values << arguments.at(0).toString();
    return values;
}

} // namespace

class SignInConnectors : public FacadeFixture {
protected:
    void SetUp() override
    {
        FacadeFixture::SetUp();
        apiLogIn = std::make_unique<client::ApiLogIn>(*api);
    }
    void TearDown() override
    {
        // ApiLogIn was built on *api, so it has to be gone before the base fixture takes its part
        // down.
        apiLogIn.reset();
        FacadeFixture::TearDown();
    }

    void settleSignIn()
    {
        // The sign-in can leave the authenticating state while signals are still queued. The
        // settle that follows delivers them, so the models are up to date when the checks run.
        EXPECT_TRUE(waitFor([&] { return apiLogIn->authenticationState() != LogInModel::authenticating; }));
        settle();
    }

    std::unique_ptr<client::ApiLogIn> apiLogIn;
    ScriptedLogIn ploomLogIn;
    LogInModel accountModel;
    LogInModel daemonModel;
};

TEST_F(SignInConnectors, ModelsFollowTheirOwnSignInAtTheServiceAndChangeOnlyOnNewValues)
{
    client::LogInConnector connector(accountModel, *apiLogIn, daemonModel, ploomLogIn);
    // The spies are created after the connector, so values it might set while being built are not
    // counted.
    QSignalSpy accountStates(&accountModel, &LogInModel::authenticationStateChanged);
    QSignalSpy accountErrors(&accountModel, &LogInModel::errorChanged);
    QSignalSpy daemonStates(&daemonModel, &LogInModel::authenticationStateChanged);

    apiLogIn->logIn(demoUser, "wrong");
    settleSignIn();
    EXPECT_EQ(states(accountStates), (std::vector<int>{1, 0}));
    EXPECT_EQ(accountModel.error(), "The user name or the password is wrong.");

    apiLogIn->logIn(demoUser, demoPassword);
    settleSignIn();
    EXPECT_EQ(states(accountStates), (std::vector<int>{1, 0, 1, 2}));
    EXPECT_EQ(accountModel.authenticationState(), LogInModel::authenticated);
    // Two attempts give two changes: the refusal sets the text, and the accepted attempt empties
    // it again.
    EXPECT_EQ(texts(accountErrors), (QStringList{"The user name or the password is wrong.", ""}));
    // The daemon's model is its own: the account's sign-in leaves it alone.
    EXPECT_TRUE(daemonStates.isEmpty());
    EXPECT_EQ(daemonModel.authenticationState(), LogInModel::notAuthenticated);

    // A repeated value is no change.
    emit ploomLogIn.authenticationStateChanged(LogInModel::authenticated);
    emit ploomLogIn.authenticationStateChanged(LogInModel::authenticated);
    emit ploomLogIn.errorChanged("No connection!");
    emit ploomLogIn.errorChanged("No connection!");
    // Two equal emits leave a single entry, so the list holds one 2 and not two.
    EXPECT_EQ(states(daemonStates), std::vector<int>{2});
    EXPECT_EQ(daemonModel.error(), "No connection!");
    EXPECT_EQ(accountModel.error(), "");

    apiLogIn->logOut();
    settle();
    EXPECT_EQ(accountModel.authenticationState(), LogInModel::notAuthenticated);
}

TEST_F(SignInConnectors, ModelReportsItsChangesOnItsOwnThread)
{
    QThread other;
    other.start();
    // From here on, slots queued to the scripted sign-in run on the second thread, while both
    // models stay on the test's thread.
    ploomLogIn.moveToThread(&other);
    client::LogInConnector connector(accountModel, *apiLogIn, daemonModel, ploomLogIn);
    std::vector<bool> onModelThread;
    // The direct connection runs the lambda on whichever thread emits the signal. An automatic
    // connection would bring it to the model's thread first, and the comparison would hold even if
    // the model had emitted elsewhere.
    QObject::connect(&daemonModel, &LogInModel::authenticationStateChanged, &daemonModel,
        [&] { onModelThread.push_back(QThread::currentThread() == daemonModel.thread()); }, Qt::DirectConnection);
    // The blocking call returns once the emit has run on the other thread. The model's own change
    // may still be waiting in this thread's event queue, hence the bounded wait below.
    QMetaObject::invokeMethod(&ploomLogIn, [this] { emit ploomLogIn.authenticationStateChanged(LogInModel::authenticated); },
        Qt::BlockingQueuedConnection);
    EXPECT_TRUE(waitFor([&] { return !onModelThread.empty(); }));
    EXPECT_EQ(onModelThread, std::vector<bool>{true});
    QThread* const mainThread = QThread::currentThread();
    // An object can only be pushed away from the thread it lives on, so the move home runs over
    // there. It must come before quit, because the blocking call needs that thread's event loop.
    // mainThread is read beforehand, since currentThread inside the lambda would name the other
    // thread.
    QMetaObject::invokeMethod(&ploomLogIn, [&] { ploomLogIn.moveToThread(mainThread); }, Qt::BlockingQueuedConnection);
    other.quit();
    // A QThread must not be destroyed while it still runs, so the test waits for its end before
    // the local goes out of scope.
    other.wait();
}
