/*
 * Follows a sign-in from the form to the service and back, through the connectors that join view
 * model, models and the two sign-ins. The form's view model sends name and password to both
 * sign-ins; each sign-in reports its state and error to its own model, and the view shows the
 * account's model. The account's sign-in is a real one that talks to the test service, while the
 * daemon's is scripted, so tests emit its signals by hand and read the calls it got. The last test
 * follows the signed-in name into the settings file.
 */
#include "FacadeFixture.h"

#include "ApiLogIn.h"
#include "LogInConnector.h"
#include "LogInModel.h"
#include "LogInViewModel.h"
#include "LogInViewModelConnector.h"
#include "RememberLastLoggedInUsernameConnector.h"
#include "config/ConfigurationPersistor.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>

#include <cstdlib>

using namespace facadetest;
using client::LogInModel;

namespace {

// A sign-in whose signals the test drives by hand.
class ScriptedLogIn : public client::ILogIn {
public:
    void autoLogIn() override {}
    // Records the call and emits nothing, so the daemon's model stays as it is until a test emits
    // a signal.
    void logIn(const QString& username, const QString& password) override { calls << "logIn " + username + " " + password; }
    void logOut() override { calls << "logOut"; }
    // Stays the same whatever signals a test emits, so a signal's own argument is the one way a
    // new state gets out of this class.
    LogInModel::AuthenticationState authenticationState() const override { return LogInModel::notAuthenticated; }
    QString error() const override { return {}; }

    QStringList calls;
};

// Gives the states in the order they were signalled, as plain numbers: 0 is not authenticated, 1 a
// sign-in under way, 2 authenticated. A refused sign-in reads 1, 0 and an accepted one 1, 2.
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
        // Needs the api, so the base's set-up has to run first.
        apiLogIn = std::make_unique<client::ApiLogIn>(*api);
    }
    void TearDown() override
    {
        // Built on the api, so it is destroyed before the base cleans up.
        apiLogIn.reset();
        FacadeFixture::TearDown();
    }

    // Call it after logIn(): the wait ends as soon as the state is not authenticating, so without
    // a sign-in under way it would not wait for anything.
    void settleSignIn()
    {
        EXPECT_TRUE(waitFor([&] { return apiLogIn->authenticationState() != LogInModel::authenticating; }));
        settle();
    }

    std::unique_ptr<client::ApiLogIn> apiLogIn;
    ScriptedLogIn ploomLogIn;
    // Once a LogInConnector joins them, this model follows apiLogIn and daemonModel follows
    // ploomLogIn.
    LogInModel accountModel;
    LogInModel daemonModel;
};

TEST_F(SignInConnectors, ModelsFollowTheirOwnSignInAtTheServiceAndChangeOnlyOnNewValues)
{
    client::LogInConnector connector(accountModel, *apiLogIn, daemonModel, ploomLogIn);
    // The spies start after the connector is made, so they hold just the changes caused by the
    // sign-ins below.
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
    // Two changes in two sign-ins: the refusal sets the text and the next sign-in clears it.
    EXPECT_EQ(texts(accountErrors), (QStringList{"The user name or the password is wrong.", ""}));
    // The daemon's model is its own: the account's sign-in leaves it alone.
    EXPECT_TRUE(daemonStates.isEmpty());
    EXPECT_EQ(daemonModel.authenticationState(), LogInModel::notAuthenticated);

    // A repeated value is no change.
    emit ploomLogIn.authenticationStateChanged(LogInModel::authenticated);
    emit ploomLogIn.authenticationStateChanged(LogInModel::authenticated);
    emit ploomLogIn.errorChanged("No connection!");
    emit ploomLogIn.errorChanged("No connection!");
    // Two equal signals arrived, but the model passed on one change.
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
    // An object can be moved away only from the thread it lives in, so this is done here, before
    // the other thread owns it.
    ploomLogIn.moveToThread(&other);
    client::LogInConnector connector(accountModel, *apiLogIn, daemonModel, ploomLogIn);
    std::vector<bool> onModelThread;
    // A direct connection runs the lambda in whichever thread emits the signal. A queued one would
    // run it on the model's thread in any case and so prove nothing.
    QObject::connect(
        &daemonModel, &LogInModel::authenticationStateChanged, &daemonModel,
        [&] { onModelThread.push_back(QThread::currentThread() == daemonModel.thread()); }, Qt::DirectConnection);
    // Returns once the signal has been emitted on the other thread. The model's change may still
    // be waiting in this thread's queue, hence the waitFor that follows.
    QMetaObject::invokeMethod(
        &ploomLogIn, [this] { emit ploomLogIn.authenticationStateChanged(LogInModel::authenticated); },
        Qt::BlockingQueuedConnection);
    EXPECT_TRUE(waitFor([&] { return !onModelThread.empty(); }));
    EXPECT_EQ(onModelThread, std::vector<bool>{true});
    QThread* const mainThread = QThread::currentThread();
    // Only the owning thread may give the object back, and it needs its event loop for this call,
    // so it comes before quit(). Afterwards the fixture can destroy the sign-in on the main
    // thread.
    QMetaObject::invokeMethod(
        &ploomLogIn, [&] { ploomLogIn.moveToThread(mainThread); }, Qt::BlockingQueuedConnection);
    other.quit();
    // A QThread must not be destroyed while it still runs.
    other.wait();
}

namespace {

// Both sign-ins write to one list, so the test sees the order in which they were called.
class SharedLog : public ScriptedLogIn {
public:
    SharedLog(const QString& name, QStringList& log)
        : m_name(name)
        , m_log(log) {}
    void logIn(const QString& username, const QString& password) override
    {
        // The brackets make blanks around a name or password visible in the list.
        m_log << m_name + " logIn [" + username + "] [" + password + "]";
    }
    void logOut() override { m_log << m_name + " logOut"; }

private:
    QString m_name;
    // A reference to the caller's list, which must live longer than this object.
    QStringList& m_log;
};

// The view model has a state type of its own, so its signals are read with that type and not with
// states().
std::vector<int> viewStates(const QSignalSpy& spy)
{
    std::vector<int> values;
    for (const auto& arguments : spy)
        values.push_back(arguments.at(0).value<client::LogInViewModel::AuthenticationState>());
    return values;
}

} // namespace

TEST(LogInViewModel, HandsTheTypedNameOnTrimmedAndThePasswordAsTyped)
{
    struct Case {
        QString username, password, sentUsername;
    };
    // Tabs and line breaks are trimmed from the name as blanks are. A name of nothing but blanks
    // is still handed on, as an empty one; the view model does not hold the sign-in back.
    const Case cases[] = {
        {"anna", "pw", "anna"},
        {"  anna  ", " pw with blanks ", "anna"},
        {"\tanna@example.com\n", "", "anna@example.com"},
        {"   ", "pw", ""},
    };
    for (const Case& c : cases) {
        client::LogInViewModel viewModel;
        QSignalSpy triggered(&viewModel, &client::LogInViewModel::logInTriggered);
        viewModel.login(c.username, c.password);
        ASSERT_EQ(triggered.size(), 1);
        EXPECT_EQ(triggered.at(0).at(0).toString(), c.sentUsername);
        EXPECT_EQ(triggered.at(0).at(1).toString(), c.password);
    }
}

TEST(LogInViewModel, ErrorTextsChangeOnlyOnNewValuesAndResetClearsAllThree)
{
    client::LogInViewModel viewModel;
    QSignalSpy errors(&viewModel, &client::LogInViewModel::errorChanged);
    QSignalSpy usernameErrors(&viewModel, &client::LogInViewModel::errorUsernameChanged);
    QSignalSpy passwordErrors(&viewModel, &client::LogInViewModel::errorPasswordChanged);
    viewModel.setError("refused");
    viewModel.setError("refused");
    viewModel.setErrorUsername("no name");
    viewModel.setErrorPassword("no password");
    viewModel.reset();
    // The texts are already empty, so the second reset sends no signal and each list ends with a
    // single clearing.
    viewModel.reset();
    EXPECT_EQ(texts(errors), (QStringList{"refused", ""}));
    EXPECT_EQ(texts(usernameErrors), (QStringList{"no name", ""}));
    EXPECT_EQ(texts(passwordErrors), (QStringList{"no password", ""}));
}

TEST_F(SignInConnectors, ViewModelShowsTheAccountStatesItKnowsAndIgnoresOthers)
{
    client::LogInViewModel viewModel;
    client::LogInViewModelConnector connector(viewModel, accountModel, *apiLogIn, ploomLogIn);
    QSignalSpy shown(&viewModel, &client::LogInViewModel::authenticationStateChanged);
    // Emits the model's signal directly, with values that are no state as well. Of the six, the
    // second 2 is no change, and 7 and -1 are unknown, which leaves 1, 2, 0.
    for (int state : {1, 2, 2, 7, 0, -1})
        emit accountModel.authenticationStateChanged(static_cast<LogInModel::AuthenticationState>(state));
    EXPECT_EQ(viewStates(shown), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(viewModel.authenticationState(), client::LogInViewModel::NotAuthenticated);
}

TEST_F(SignInConnectors, SignInAndOutReachBothSignInsInOrder)
{
    QStringList calls;
    SharedLog api("api", calls);
    SharedLog ploom("ploom", calls);
    client::LogInViewModel viewModel;
    client::LogInViewModelConnector connector(viewModel, accountModel, api, ploom);
    viewModel.login(" anna ", " secret ");
    viewModel.logout();
    // For signing in as well as out, the account's sign-in is called before the daemon's, and both
    // get the same trimmed name and untouched password.
    EXPECT_EQ(calls, (QStringList{"api logIn [anna] [ secret ]", "ploom logIn [anna] [ secret ]", "api logOut", "ploom logOut"}));
}

TEST_F(SignInConnectors, FormSignsInAndOutAtTheServiceAndALaterViewShowsTheSignIn)
{
    // The view listens to accountModel and not to the sign-in itself, so without this connector no
    // state or error would reach it.
    client::LogInConnector modelConnector(accountModel, *apiLogIn, daemonModel, ploomLogIn);
    client::LogInViewModel viewModel;
    client::LogInViewModelConnector connector(viewModel, accountModel, *apiLogIn, ploomLogIn);
    QSignalSpy shown(&viewModel, &client::LogInViewModel::authenticationStateChanged);

    viewModel.login(demoUser, "wrong");
    settleSignIn();
    EXPECT_EQ(viewModel.error(), "The user name or the password is wrong.");
    EXPECT_EQ(viewModel.authenticationState(), client::LogInViewModel::NotAuthenticated);

    viewModel.login(QString(" ") + demoUser + " ", demoPassword);
    settleSignIn();
    EXPECT_EQ(viewStates(shown), (std::vector<int>{1, 0, 1, 2}));
    EXPECT_EQ(viewModel.error(), "");
    // One request for each login, the refused one included.
    EXPECT_EQ(service->callCount(dev::endpoint::logIn), 2);

    // A view made after the sign-in shows it at once.
    client::LogInViewModel laterView;
    // No new signal comes after this point, so the connector has to take the state from the model
    // when it is made.
    client::LogInViewModelConnector laterConnector(laterView, accountModel, *apiLogIn, ploomLogIn);
    EXPECT_EQ(laterView.authenticationState(), client::LogInViewModel::Authenticated);

    viewModel.logout();
    settle();
    EXPECT_EQ(viewModel.authenticationState(), client::LogInViewModel::NotAuthenticated);
    // Both views follow the same model, so signing out in one shows in the other.
    EXPECT_EQ(laterView.authenticationState(), client::LogInViewModel::NotAuthenticated);
    // The daemon's sign-in got the wrong password too: the form calls both without waiting for the
    // account's result.
    EXPECT_EQ(ploomLogIn.calls, (QStringList{"logIn demo@velmora.example wrong", "logIn demo@velmora.example demo-password", "logOut"}));
}

TEST_F(SignInConnectors, OnlyANamedSignInIsRememberedInTheSettingsFile)
{
    const QString path = QDir(QString::fromLocal8Bit(std::getenv("ZEL_SYSTEM_ROOT"))).filePath("settings.ini");
    QSettings store(path, QSettings::IniFormat);
    client::ConfigurationPersistor persistor(&store, configuration.get());
    // Has to come before the first name is set, since a change made earlier would not be saved.
    persistor.connectSaveSlots();
    client::RememberLastLoggedInUsernameConnector connector(*configuration, ploomLogIn);

    struct Case {
        QString signedIn, remembered;
    };
    // The rows build on each other: the empty name in the second must leave the "anna" of the
    // first in place, and a new name then replaces it.
    const Case cases[] = {{"anna", "anna"}, {"", "anna"}, {"bob", "bob"}};
    for (const Case& c : cases) {
        emit ploomLogIn.userSuccessfullyLoggedIn(c.signedIn);
        // Writes pending changes to the file before it is read.
        store.sync();
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("LastLoggedInUsername").toString(), c.remembered)
            << c.signedIn.toStdString();
    }
}
