/*
 * Tests the account creation form and the welcome popup that follows a new account. In the fixture
 * tests the form's trigger signal goes to the facade, the facade asks the development service, and
 * the result signal comes back to the form. The plain form tests use the model alone, with a spy
 * or a hand-made result in place of the facade. Most checks compare the form as one line of text,
 * so an unexpected change in any shown field fails them.
 */
#include "FacadeFixture.h"
#include "ServiceReplies.h"

#include "AccountCreationViewModel.h"
#include "IVolumeMonitor.h"
#include "WelcomePopupModel.h"
#include "WelcomePopupViewModel.h"
#include "WelcomePopupViewModelConnector.h"

#include <QSignalSpy>

using namespace facadetest;
using Model = client::AccountCreationViewModel;

namespace {

// The fields the view shows, in one line.
std::string form(const Model& m)
{
    // The first arg call fills %1 to %8 together, which leaves %9 for the state number. In the
    // expected lines state[0] is idle and state[1] is running.
    return QString("email[%1] password[%2] eula[%3] errorEmail[%4] errorPassword[%5] errorEula[%6] error[%7] "
                   "fieldErrors[%8] state[%9]")
        .arg(m.email(), m.password(), m.eulaAccepted() ? "yes" : "no", m.errorEmail(), m.errorPassword(),
            m.errorEulaAccepted(), m.error(), m.hasFieldErrors() ? "yes" : "no")
        .arg(int(m.state()))
        .toStdString();
}

void fill(Model& m, const QString& email, const QString& password, bool eula)
{
    m.setEmail(email);
    m.setPassword(password);
    m.setEulaAccepted(eula);
}

} // namespace

class AccountCreation : public FacadeFixture {
protected:
    void SetUp() override
    {
        FacadeFixture::SetUp();
        // These connections belong to the facade that exists now. A test that calls freshFacade
        // has to connect a form to the new one itself.
        QObject::connect(&model, &Model::accountCreationTriggered, api.get(), &client::VelmoApi::createAccount);
        QObject::connect(api.get(), &client::VelmoApi::createAccountResult, &model, &Model::accountCreationResult);
        // Keeps what the form hands over, which can differ from what was typed into it.
        QObject::connect(&model, &Model::accountCreationTriggered,
            [this](const client::AccountCreationData& data) { sent.push_back(data); });
    }
    // Creates the account through the service and waits for the form to settle.
    void create()
    {
        // The wait is for one result more than before, so create can be called repeatedly in one
        // test.
        const int before = recorder->count("createAccountResult");
        model.createAccount();
        // The form is running as soon as createAccount returns, before any answer has been
        // delivered. A failing ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(model.state(), Model::RunningState);
        ASSERT_TRUE(waitFor([&] { return recorder->count("createAccountResult") > before; }));
        // Lets signals that come after the result arrive too, such as the loginResult of a
        // successful creation.
        settle();
    }

    Model model;
    std::vector<client::AccountCreationData> sent;
};

TEST_F(AccountCreation, ASuccessSignsTheUserInAndEmptiesTheForm)
{
    fill(model, "  New.User@Velmora.EXAMPLE ", "long-password", true);
    QSignalSpy states(&model, &Model::stateChanged);
    create();
    ASSERT_EQ(sent.size(), 1u);
    // The form trims the address and puts it in lower case before sending; the password goes out
    // as typed.
    EXPECT_EQ(sent[0].email, "new.user@velmora.example");
    EXPECT_EQ(sent[0].password, "long-password");
    EXPECT_TRUE(sent[0].further1.isEmpty() && sent[0].further2.isEmpty());
    // The order matters here: the creation is reported first, then the sign-in that the facade
    // makes with the same address and password.
    EXPECT_EQ(recorder->events(),
        (QStringList{"createAccountResult 0 [] {}", "loginResult new.user@velmora.example long-password token"}));
    // A form that has just been constructed is the yardstick, so the address, the password, the
    // EULA tick and all messages must be back at their starting values.
    EXPECT_EQ(form(model), form(Model{}));
    // Running when asked, idle once answered: nothing in between.
    EXPECT_EQ(states.count(), 2);
}

TEST_F(AccountCreation, TheServiceAnswerFillsTheFieldsItNames)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString email, password;
        QString expected; // the form after the answer
    };
    // The first case needs no canned reply: the service itself refuses the demo user's address,
    // which is taken, and the short password. The other two replace the answer of the
    // createAccount endpoint.
    const Case cases[] = {
        {"e-mail taken, password too short", [] {}, demoUser, "short",
            "email[demo@velmora.example] password[short] eula[yes] errorEmail[invalid email] "
            "errorPassword[invalid password] errorEula[] error[Please correct the marked fields.] fieldErrors[yes] "
            "state[0]"},
        {"an error for the developers", [this] {
             // An answer with the DEV target must not reach the user. The form shows a general
             // text instead of the message, and the field error for the e-mail is dropped with it,
             // so fieldErrors reads no.
             service->control().setCannedReply(dev::endpoint::createAccount,
                 errorReply(400, "users-internal", "Stack trace here", false, {{"email", "hidden"}}));
         },
            "new@velmora.example", "long-password", "email[new@velmora.example] password[long-password] eula[yes] errorEmail[] errorPassword[] errorEula[] "
                                                    "error[There was an error processing your request.] fieldErrors[no] state[0]"},
        {"only other fields", [this] {
             // The named field has no place in the form. The flag still turns to yes and the
             // general message is shown, but both field texts stay empty.
             service->control().setCannedReply(dev::endpoint::createAccount,
                 errorReply(400, "users-invalid_input", "Please correct the marked fields.", true,
                     {{"email_repeat", "users-email_mismatch"}}));
         },
            "new@velmora.example", "long-password", "email[new@velmora.example] password[long-password] eula[yes] errorEmail[] errorPassword[] errorEula[] "
                                                    "error[Please correct the marked fields.] fieldErrors[yes] state[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new service and facade, so a canned reply or an earlier result cannot
        // carry over. The fixture's own model is not connected to this facade, hence the local
        // one.
        freshFacade();
        Model fresh;
        QObject::connect(&fresh, &Model::accountCreationTriggered, api.get(), &client::VelmoApi::createAccount);
        QObject::connect(api.get(), &client::VelmoApi::createAccountResult, &fresh, &Model::accountCreationResult);
        // Runs after freshFacade because the lambdas look up service when called, and the canned
        // reply must land on the new one.
        c.prepare();
        fill(fresh, c.email, c.password, true);
        fresh.createAccount();
        ASSERT_TRUE(waitFor([&] { return recorder->count("createAccountResult") == 1; }));
        settle();
        EXPECT_EQ(form(fresh), c.expected.toStdString());
        // A refused creation must not lead to a sign-in.
        EXPECT_EQ(recorder->count("loginResult"), 0);
    }
}

TEST_F(AccountCreation, ARefusedConnectionShowsTheFacadesTextAndClearsTheFieldMessages)
{
    // A service message for the e-mail first, then nobody listening any more.
    fill(model, demoUser, "long-password", true);
    // The demo user's address is already taken, so this attempt leaves an e-mail message for the
    // second one to clear.
    create();
    ASSERT_FALSE(model.errorEmail().isEmpty());
    // Destroying the service closes its port while the facade still points there, so the next
    // request fails without any answer from a service.
    service.reset();
    model.setEmail("other@velmora.example");
    create();
    EXPECT_TRUE(model.errorEmail().isEmpty());
    EXPECT_TRUE(model.errorPassword().isEmpty());
    EXPECT_FALSE(model.hasFieldErrors());
    // The wording of a connection failure is left open. It only has to exist and differ from the
    // text that sends the user to marked fields, as none is marked now.
    EXPECT_FALSE(model.error().isEmpty());
    EXPECT_NE(model.error(), "Please correct the marked fields.");
    EXPECT_EQ(model.state(), Model::IdleState);
}

TEST(AccountCreationForm, InputIsCheckedBeforeAnythingIsSent)
{
    struct Case {
        QString email, password;
        bool eula;
        QString expected; // the form after createAccount; "sent" when the request went out
    };
    // The three inputs are checked independently, so an empty form gets three messages at once,
    // while a single gap marks only its own field. The password pw passes, which shows that its
    // length is not judged here.
    const Case cases[] = {
        {"", "", false,
            "email[] password[] eula[no] errorEmail[Please enter your email address] "
            "errorPassword[Please enter a password] errorEula[Please accept the EULA] "
            "error[Please check your input] fieldErrors[yes] state[0]"},
        {"a@b.example", "", true,
            "email[a@b.example] password[] eula[yes] errorEmail[] errorPassword[Please enter a password] errorEula[] "
            "error[Please check your input] fieldErrors[yes] state[0]"},
        {"a@b.example", "pw", false,
            "email[a@b.example] password[pw] eula[no] errorEmail[] errorPassword[] errorEula[Please accept the EULA] "
            "error[Please check your input] fieldErrors[yes] state[0]"},
        // Blanks only pass: the address's form is the service's to judge.
        {"   ", "pw", true, "sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Model model;
        QSignalSpy triggered(&model, &Model::accountCreationTriggered);
        fill(model, c.email, c.password, c.eula);
        model.createAccount();
        // No facade is connected, so nothing answers and the form stays in the running state. The
        // blank address gets this far because the check for emptiness looks at the text before it
        // is trimmed.
        if (c.expected == "sent") {
            EXPECT_EQ(triggered.count(), 1);
            EXPECT_EQ(model.state(), Model::RunningState);
            EXPECT_TRUE(model.error().isEmpty());
        } else {
            // A refused input must leave the form idle and send no signal at all.
            EXPECT_EQ(triggered.count(), 0);
            EXPECT_EQ(form(model), c.expected.toStdString());
        }
    }
}

TEST(AccountCreationForm, AValidSecondAttemptKeepsTheFieldErrorFlagUntilTheResult)
{
    Model model;
    // Submitting the empty form raises the field error flag that the next attempt starts with.
    model.createAccount();
    fill(model, "a@b.example", "pw", true);
    model.createAccount();
    // The second attempt empties the messages at once, yet fieldErrors still reads yes while
    // state[1] shows the request running.
    EXPECT_EQ(form(model),
        "email[a@b.example] password[pw] eula[yes] errorEmail[] errorPassword[] errorEula[] error[] fieldErrors[yes] "
        "state[1]");

    client::VelmoApi::Result failed;
    failed.status = 1;
    failed.message = "Please correct the marked fields.";
    QMultiMap<QString, QString> fieldErrors;
    fieldErrors.insert("email", "first");
    // QMultiMap returns the most recently inserted value when asked for a single one, so of these
    // two the form picks up the second.
    fieldErrors.insert("email", "second");
    failed.fieldErrors = fieldErrors;
    model.accountCreationResult(failed);
    EXPECT_EQ(model.errorEmail(), "second"); // the one added last
    EXPECT_TRUE(model.hasFieldErrors());
    EXPECT_EQ(model.state(), Model::IdleState);
}

namespace {

// A monitor that holds the given number of volumes locked.
class CountingVolumeMonitor : public client::IVolumeMonitor {
public:
    // The checks counter tells whether the model looked at the volumes, even when the popup itself
    // did not change.
    int lockedVolumeCount() const override { return locked; }
    void checkAllVolumes() override { ++checks; }
    int locked = 0;
    int checks = 0;
};

} // namespace

TEST(WelcomePopup, ShowsOnceAfterANewAccountUnlessAnInstallMediumIsInUse)
{
    CountingVolumeMonitor volumes;
    client::WelcomePopupModel model(volumes);
    client::WelcomePopupViewModel viewModel;
    client::WelcomePopupViewModelConnector connector(viewModel, model);
    QSignalSpy changes(&viewModel, &client::WelcomePopupViewModel::popupEnabledChanged);
    // A Result left as constructed counts as a success; only failure gets a status other than
    // zero.
    client::VelmoApi::Result success, failure;
    failure.status = 1;

    model.onAccountCreationResult(failure);
    EXPECT_EQ(changes.count(), 0);
    // A failed creation is dropped before the volumes are looked at.
    EXPECT_EQ(volumes.checks, 0);

    model.onAccountCreationResult(success);
    model.onAccountCreationResult(success); // still showing
    // The second success changes nothing in the view, so one change is counted, although both
    // successes had the volumes checked.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(viewModel.popupEnabled());
    EXPECT_EQ(volumes.checks, 2);

    // The popup has to be closed first. Otherwise it would still be showing from before, and the
    // last step could not tell whether the locked volume kept it from opening.
    viewModel.onPopupEnabledChanged(false); // the view closed it
    volumes.locked = 1;
    model.onAccountCreationResult(success);
    EXPECT_FALSE(viewModel.popupEnabled());
    // The volumes are checked on this success as well, and the one locked volume then keeps the
    // popup closed.
    EXPECT_EQ(volumes.checks, 3);
}
