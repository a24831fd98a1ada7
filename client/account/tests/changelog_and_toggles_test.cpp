/*
 * Checks how changelog questions and feature toggle requests travel from the client's models to
 * the service and back. For changelogs, a test asks the view model, the connector turns the
 * question into a service request, and the answer returns as a state and a text on the view model.
 * Delayed replies let a second question, a reset or an unreadable identifier arrive while the
 * first is still open. For toggles, sign-in signals are emitted by hand and the resulting requests
 * are counted.
 */
#include "FacadeFixture.h"
#include "ServiceReplies.h"

#include "ChangelogConnector.h"
#include "ChangelogViewModel.h"
#include "LogInModel.h"
#include "VelmoApiRemoteFeatureTogglesConnector.h"
#include "config/FeatureTogglesConfiguration.h"

using namespace facadetest;
using State = client::ChangelogViewModel::State;

namespace {

const QString kGrainfield = QString::fromLatin1(grainfield);
const QString kLowtide = QString::fromLatin1(lowtide);
const QString kGrainfieldChangelog = "<h1>Grainfield 2.1</h1><ul><li>Faster preset loading</li></ul>";

} // namespace

class Changelog : public FacadeFixture {
protected:
    void SetUp() override
    {
        FacadeFixture::SetUp();
        connector = std::make_unique<client::ChangelogConnector>(*api, viewModel);
        QObject::connect(&viewModel, &client::ChangelogViewModel::stateChanged, [this](State s) { states.push_back(s); });
        QObject::connect(&viewModel, &client::ChangelogViewModel::changelogChanged,
            [this](const QString& text) { texts << text; });
    }
    // The connector is built on *api, so it goes before the base fixture's TearDown runs.
    void TearDown() override
    {
        connector.reset();
        FacadeFixture::TearDown();
    }

    // Keeps the service's answers back long enough for a second question to come first.
    void holdAnswers() { service->control().delayReplies(dev::endpoint::changelogs, std::chrono::milliseconds(300)); }
    int requests() const { return service->callCount(dev::endpoint::changelogs); }
    void ask(const QString& upid, const QString& from = "1.0.0", const QString& to = "2.1.0")
    {
        viewModel.retrieveChangelog(upid, from, to);
    }
    // Waits for the state, lets outstanding work finish and looks again, so a late answer that
    // overwrites the expected state makes this false.
    bool answered(State expected)
    {
        return waitFor([&] { return viewModel.state() == expected; }) && (settle(), viewModel.state() == expected);
    }

    client::ChangelogViewModel viewModel;
    std::unique_ptr<client::ChangelogConnector> connector;
    std::vector<State> states;
    QStringList texts;
};

TEST_F(Changelog, TheSameQuestionWhilePendingIsAskedOnceAndAgainAfterTheAnswer)
{
    holdAnswers();
    ask(kGrainfield);
    ask(kGrainfield, "1.0", "2.1.0.0"); // the same versions written otherwise
    EXPECT_EQ(viewModel.state(), State::RetrievingState);
    ASSERT_TRUE(answered(State::RetrievedState));
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(viewModel.changelog(), kGrainfieldChangelog);
    // The repeated question adds no second RetrievingState.
    EXPECT_EQ(states, (std::vector<State>{State::RetrievingState, State::RetrievedState}));

    ask(kGrainfield);
    // The wait cannot be satisfied by the earlier RetrievedState, because asking moves the state
    // to RetrievingState before it returns.
    ASSERT_TRUE(answered(State::RetrievedState));
    EXPECT_EQ(requests(), 2);
}

TEST_F(Changelog, AnAnswerToAReplacedQuestionIsIgnored)
{
    holdAnswers();
    ask(kGrainfield);
    ask(kLowtide); // the service knows no changelog of it
    ASSERT_TRUE(answered(State::FailedState));
    ASSERT_TRUE(waitFor([&] { return requests() == 2; }));
    settle();
    EXPECT_EQ(viewModel.state(), State::FailedState);
    // A failure leaves the initially empty text as it is, so any entry here would come from the
    // answer to the replaced question.
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
}

TEST_F(Changelog, ResetWhilePendingStillTakesTheAnswer)
{
    holdAnswers();
    ask(kGrainfield);
    // The reset changes what is shown but does not forget the pending question, so its answer is
    // still accepted.
    viewModel.reset();
    EXPECT_EQ(viewModel.state(), State::IdleState);
    ASSERT_TRUE(answered(State::RetrievedState));
    EXPECT_EQ(viewModel.changelog(), kGrainfieldChangelog);
}

TEST_F(Changelog, AFailureShowsAnEmptyChangelog)
{
    // Fills the text first, so that the empty changelog at the end shows the failure cleared it.
    ask(kGrainfield);
    ASSERT_TRUE(answered(State::RetrievedState));
    service->control().setCannedReply(dev::endpoint::changelogs, statusReply(500));
    ask(kGrainfield, "2.1.0", "2.2.0");
    ASSERT_TRUE(answered(State::FailedState));
    EXPECT_TRUE(viewModel.changelog().isEmpty());
}

TEST_F(Changelog, AnUnreadableProductIdentifierFailsWithoutARequest)
{
    holdAnswers();
    ask(kGrainfield);
    ask("5a0f6c2e-1b3d"); // too few digits
    // No waiting here: the identifier is rejected within the call itself.
    EXPECT_EQ(viewModel.state(), State::FailedState);
    EXPECT_TRUE(viewModel.changelog().isEmpty());
    // The earlier question is no longer the one the view waits for.
    ASSERT_TRUE(facade().threadPool().waitForDone(10000));
    settle();
    // The one request belongs to the readable question. Its answer has arrived by now and changed
    // neither state nor text.
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(viewModel.state(), State::FailedState);
    EXPECT_TRUE(texts.isEmpty());
}

class RemoteToggles : public FacadeFixture {};

TEST_F(RemoteToggles, EverySignInAsksForTheTogglesAndSigningOutAsksNothing)
{
    // The toggle requests go through *api, so a real session is opened first; the LogInModel below
    // only supplies the signals.
    signIn();
    client::FeatureTogglesConfiguration toggles;
    client::LogInModel logIn;
    client::VelmoApiRemoteFeatureTogglesConnector connector(toggles, *api, logIn);
    using S = client::LogInModel::AuthenticationState;
    const auto requests = [this] { return service->callCount(dev::endpoint::featureToggles); };

    for (int signIns = 1; signIns <= 2; ++signIns) {
        emit logIn.authenticationStateChanged(S::authenticating);
        emit logIn.authenticationStateChanged(S::authenticated);
        ASSERT_TRUE(waitFor([&] { return recorder->count("featureToggles") == signIns; }));
        emit logIn.authenticationStateChanged(S::notAuthenticated);
        settle();
        // Compared after the sign-out signal, so a request caused by signing out would show as one
        // too many: the first round must end at 1, the second at 2.
        EXPECT_EQ(requests(), signIns);
    }
}
