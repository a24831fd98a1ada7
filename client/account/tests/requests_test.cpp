/*
 * Drives the account facade against a local test service and compares the signals it emits,
 * recorded as lines of text, with what each operation should announce. A table covers successes,
 * service errors, lost connections and cancellations, each row on a fresh facade. The other tests
 * look at single rules: conditional downloads, sign-out during a request, changed settings, text
 * encoding, delivery to another thread and the announcement of reachability. Requests run in the
 * background, so a test starts one, waits for it to settle and only then reads the events. Where
 * timing matters, the service delays its reply until the test has acted.
 */
#include "FacadeFixture.h"
#include "ServiceReplies.h"

#include "sdk/ErrorCodes.h"

#include "ConnectionConfiguration.h"
#include "oslayer/HostPath.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QMutex>

#include <cstdlib>
#include <fstream>

using namespace facadetest;
using zel::commons::UPID;
using zel::commons::VersionNumber;
using Type = sdk::ProductDownloadMetadataRequest::Type;

namespace {

const UPID kGrainfield = UPID::fromString(grainfield);
const VersionNumber kFrom = VersionNumber::fromString("1.0.0");
const VersionNumber kTo = VersionNumber::fromString("2.1.0");
const QString kGrainfieldText = QString::fromLatin1(grainfield);

// An expectation ending in "*" matches any event that begins with the rest.
void expectEvents(const QStringList& actual, const QStringList& expected)
{
    // The sizes must agree before the loop indexes both lists. A failed assertion leaves this
    // helper only, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << actual.join(" | ").toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        // For example "loginFailure 1 *" loses its last character and then matches any event
        // starting with "loginFailure 1 ", whatever the message.
        if (expected[i].endsWith('*'))
            EXPECT_TRUE(actual[i].startsWith(expected[i].chopped(1))) << actual[i].toStdString();
        else
            EXPECT_EQ(actual[i], expected[i]);
    }
}

std::string hostFile(const char* name)
{
    // Without the variable the file lands in the current directory.
    const char* root = std::getenv("ZEL_SYSTEM_ROOT");
    return std::string(root ? root : ".") + "/" + name;
}

// The facade takes platform paths, as the client's callers give them.
QString platformPath(const char* name) { return QString::fromStdString(zel::os::fromHostPath(hostFile(name))); }

} // namespace

class Requests : public FacadeFixture {
protected:
    // Starts the request, waits until the service holds it, then cancels everything.
    void cancelWhileHeld(const char* endpoint, const std::function<void()>& start)
    {
        // Far longer than the steps below take, so the reply cannot overtake the cancellation.
        service->control().delayReplies(endpoint, std::chrono::seconds(30));
        start();
        // Both conditions are needed: the call count shows that the request has reached the
        // service, and the registry that its task is still there to be cancelled. Cancelling
        // earlier could hit a request that was never sent.
        ASSERT_TRUE(waitFor([&] { return service->callCount(endpoint) == 1 && facade().taskRegistry().size() == 1; }));
        impl().cancelAllTasks();
    }
};

// Every row runs in the same way: arrange, note how many events there are, act, settle, then
// compare only the events that came after the note. A row that needs a session therefore signs in
// while arranging, and its sign-in event does not count. The registry must be empty at the end,
// also after failures and cancellations.
TEST_F(Requests, EveryOperationReportsItsOutcomeAsTheFailureTableSays)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        QStringList expected;
    };
    // Asks for the control at each use instead of keeping a reference, so a row works with the
    // service that stands when it runs.
    auto control = [this]() -> dev::ServiceControl& { return service->control(); };
    const auto signedIn = [this] { signIn(); };
    const auto startDownloadInformation = [this] { impl().startProductDownloadInformationRetrieval(kGrainfield, Type::FullProducts); };
    const auto startDownloadInformationJson = [this] {
        impl().startProductDownloadInformationRetrievalAsJson(kGrainfield, Type::FullProducts);
    };
    const auto startChangelog = [this] { impl().startChangelogRetrieval(kGrainfield, kFrom, kTo); };
    // The reply "expired" is held back while the user signs out: the retry finds no session to
    // refresh, so the request ends with code 8.
    const auto signOutWhileExpired = [this](const char* endpoint, const std::function<void()>& start) {
        // Captures by value, because the returned function runs long after the parameters of this
        // call are gone.
        return [this, endpoint, start] {
            // The 300 ms leave time to sign out between the arrival of the request and its
            // "expired" reply.
            service->control().delayReplies(endpoint, std::chrono::milliseconds(300));
            start();
            // The request must have left with its token before the sign-out. One started
            // afterwards would fail without being sent and would take another path.
            ASSERT_TRUE(waitFor([&] { return service->callCount(endpoint) == 1; }));
            impl().logOut();
        };
    };
    const auto signedInExpired = [this] {
        signIn();
        service->expireAccessTokensNow();
    };
    // Filled while the row arranges and read when it acts. Both functions hold a reference to it,
    // so it has to outlive the table.
    std::string refreshToken;
    const std::vector<Case> cases = {
        // Successes.
        {"sign-in", [] {}, [this] { impl().startLogIn(demoUser, demoPassword); },
            {"loginResult demo@velmora.example demo-password token"}},
        {"token sign-in", [&] { refreshToken = serviceRefreshToken(); },
            [&] { impl().startTokenLogIn(QString::fromStdString(refreshToken)); }, {"loginResult   token"}},
        {"account creation signs in", [] {},
            [this] { api->createAccount({"new@velmora.example", "long-password", "first", "second"}); },
            {"createAccountResult 0 [] {}", "loginResult new@velmora.example long-password token"}},
        {"owned products", signedIn, [this] { impl().startOwnedProductsRetrieval(); }, {"ownedProductsResult n=2"}},
        {"all resources", [] {}, [this] { impl().startAllProductResourcesRetrieval(); }, {"allResourcesResult n=2"}},
        {"changelog", [] {}, startChangelog,
            {"changelogResult 1.0.0 2.1.0 <h1>Grainfield 2.1</h1><ul><li>Faster preset loading</li></ul>"}},
        {"feature toggles of the client's own product", signedIn, [this] { impl().startFeatureTogglesRetrieval(); },
            {QString::fromUtf8("featureToggles library-view=Übersicht,remote-news=on")}},
        {"download information", signedIn, startDownloadInformation,
            {"downloadInformationResult " + kGrainfieldText + " 1 n=1"}},
        {"download information as JSON", signedIn, startDownloadInformationJson, {"downloadInformationJsonResult 1 json"}},
        {"sign-out", signedIn, [this] { impl().logOut(); }, {"userLoggedOut"}},

        // Failures.
        {"sign-in: user error with two field errors on one field",
            [&] {
                // Two errors on one field must both survive, in the order given. The flag true
                // lets the service's own message through to the user.
                control().setCannedReply(dev::endpoint::logIn,
                    errorReply(400, "auth-form", "Check the form.", true, {{"username", "first"}, {"username", "second"}}));
            },
            [this] { impl().startLogIn(demoUser, demoPassword); },
            {"loginFailure 1 [Check the form.] {username=first,username=second}"}},
        {"sign-in: wrong password", [] {}, [this] { impl().startLogIn(demoUser, "wrong"); },
            {"loginFailure 1 [The user name or the password is wrong.] {}"}},
        {"account creation: developer error",
            [&] {
                // With the flag false neither the message nor the field errors may reach the user.
                // A general sentence stands in for them, and the braces of the event stay empty.
                control().setCannedReply(dev::endpoint::createAccount,
                    errorReply(400, "users-internal", "Stack trace here", false, {{"email", "hidden"}}));
            },
            [this] { impl().startAccountCreation("new@velmora.example", "long-password", "", ""); },
            {"createAccountResult 1 [There was an error processing your request.] {}"}},
        {"account creation: field errors, no sign-in", [] {},
            [this] { impl().startAccountCreation("demo@velmora.example", "short", "", ""); },
            {"createAccountResult 1 [Please correct the marked fields.] {email=invalid email,password=invalid password}"}},
        {"token sign-in: refused token", [] {}, [this] { impl().startTokenLogIn("unknown-token"); },
            {"loginFailure 1 [] {}"}},
        {"owned products: status 500",
            [&] {
                // The session comes first, as owned products are refused without one. The canned
                // status then applies to that endpoint only.
                signIn();
                control().setCannedReply(dev::endpoint::ownedProducts, statusReply(500));
            },
            [this] { impl().startOwnedProductsRetrieval(); }, {"ownedProductsFailure"}},
        {"sign-in: refused connection", [this] { service->stop(); },
            [this] { impl().startLogIn(demoUser, demoPassword); }, {"loginFailure 1 [network error has occurred] {}"}},
        {"all resources: refused connection", [this] { service->stop(); },
            [this] { impl().startAllProductResourcesRetrieval(); }, {"allResourcesFailure"}},
        {"changelog of another product",
            [&] { control().setCannedReply(dev::endpoint::changelogs, changelogReply(lowtide, "<p>other</p>")); },
            startChangelog, {"changelogFailure " + kGrainfieldText + " 1.0.0 2.1.0"}},
        {"download information: session could not be refreshed", signedInExpired,
            signOutWhileExpired(dev::endpoint::fullProducts, startDownloadInformation),
            {"userLoggedOut", "loginFailure 1 *", "downloadInformationFailure " + kGrainfieldText + " 1"}},
        {"download information as JSON: session could not be refreshed", signedInExpired,
            signOutWhileExpired(dev::endpoint::fullProducts, startDownloadInformationJson),
            {"userLoggedOut", "loginFailure 1 *", "downloadInformationJsonFailure 1"}},
        {"download information: refused refresh is a service error, not the end of the session",
            [this] {
                // Differs from the sign-out rows above: here a session exists, but the service
                // refuses to renew it. Only the download failure is announced, with neither a
                // sign-out nor a login failure beside it.
                signIn();
                service->expireAccessTokensNow();
                service->rejectAllRefreshTokens(true);
            },
            startDownloadInformation, {"downloadInformationFailure " + kGrainfieldText + " 1"}},
        {"download information: status 500",
            [&] {
                signIn();
                control().setCannedReply(dev::endpoint::fullProducts, statusReply(500));
            },
            startDownloadInformation, {"downloadInformationFailure " + kGrainfieldText + " 1"}},
        {"download information: service error",
            [&] {
                // The service's message does not show in the event, which carries the product and
                // the request type only, just as for status 500.
                signIn();
                control().setCannedReply(dev::endpoint::fullProducts, errorReply(403, "base-forbidden", "No.", true));
            },
            startDownloadInformation, {"downloadInformationFailure " + kGrainfieldText + " 1"}},
        {"feature toggles: status 500 is only logged",
            [&] {
                // The expected list is empty, so any event after the start of the request fails
                // the row.
                signIn();
                control().setCannedReply(dev::endpoint::featureToggles, statusReply(500));
            },
            [this] { impl().startFeatureTogglesRetrieval(); }, {}},
        {"product hints: status 500", [&] { control().setCannedReply(dev::endpoint::productHints, statusReply(500)); },
            [this] { impl().startProductInfoDownload(platformPath("hints.xml"), ""); },
            {"productInfoDownloadResult 2 [] []"}},

        // Cancelled while the service holds the reply.
        {"sign-in: cancelled is silent", [] {},
            [this] { cancelWhileHeld(dev::endpoint::logIn, [this] { impl().startLogIn(demoUser, demoPassword); }); }, {}},
        {"owned products: cancelled is silent", signedIn,
            [this] { cancelWhileHeld(dev::endpoint::ownedProducts, [this] { impl().startOwnedProductsRetrieval(); }); }, {}},
        {"download information: cancelled is reported", signedIn,
            [&] { cancelWhileHeld(dev::endpoint::fullProducts, startDownloadInformation); },
            {"downloadInformationFailure " + kGrainfieldText + " 1"}},
        {"changelog: cancelled is reported", [] {}, [&] { cancelWhileHeld(dev::endpoint::changelogs, startChangelog); },
            {"changelogFailure " + kGrainfieldText + " 1.0.0 2.1.0"}},
        {"product hints: cancelled is reported", [] {},
            [this] {
                // A cancelled download ends with the same result 2 as one answered with status
                // 500, so a listener cannot tell them apart by it.
                cancelWhileHeld(dev::endpoint::productHints,
                    [this] { impl().startProductInfoDownload(platformPath("hints.xml"), ""); });
            },
            {"productInfoDownloadResult 2 [] []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows leave canned replies, expired tokens or a stopped service behind, and none
        // of that may reach the next one.
        freshFacade();
        c.arrange();
        // Taken after arranging and before acting. In a row that signs in first, the sign-in event
        // lies before this mark and is cut off by mid(before).
        const int before = recorder->events().size();
        c.act();
        settle();
        expectEvents(recorder->events().mid(before), c.expected);
        // The entry goes in the task's on-done step, which runs just after its result is there.
        EXPECT_TRUE(waitFor([&] { return facade().taskRegistry().size() == 0; }));
    }
}

TEST_F(Requests, ProductHintsDownloadMapsTheServiceStatus)
{
    ASSERT_TRUE(zel::test::writeFile(hostFile("served-ProductHints.xml"), "<hints/>"));
    // Two spellings of one file: the facade is given the platform path, while the test looks for
    // the file under its host path.
    const QString target = platformPath("hints.xml");
    const QString hostTarget = QString::fromStdString(hostFile("hints.xml"));
    QString etag;
    // The recorder notes only whether there was an etag, so the value itself is caught here for
    // the second request.
    QObject::connect(api.get(), &client::VelmoApi::productInfoDownloadResult, application.get(),
        [&](const client::VelmoApi::DownloadResult& r) { etag = r.eTag; });
    impl().startProductInfoDownload(target, "");
    settle();
    // An empty etag would turn the second request into a repeat of the first, so the test stops
    // here.
    ASSERT_FALSE(etag.isEmpty());
    EXPECT_TRUE(QFile::exists(hostTarget));
    // Sending the etag back for unchanged content gives result 1 in place of 0. The result still
    // names the file but carries no etag.
    impl().startProductInfoDownload(target, etag);
    settle();
    expectEvents(recorder->events(), {"productInfoDownloadResult 0 [file] [etag]", "productInfoDownloadResult 1 [file] []"});
}

TEST_F(Requests, MetalinkIsFetchedOnTheCallersThreadAndItsFailuresAreReturned)
{
    signIn();
    // The result is returned directly, so there is nothing to wait for and no event to compare.
    const client::MetalinkFileResult found = impl().downloadMetalinkFile("/grainfield/Grainfield_2_1_0_14.meta4");
    EXPECT_NE(found.metalink.find("metalink"), std::string::npos);
    EXPECT_TRUE(found.errorMessage.empty());
    EXPECT_EQ(found.networkError, 0);

    // With the service gone the failure comes back inside the result: no metalink, a message, and
    // networkError 1 where the success had 0.
    service->stop();
    const client::MetalinkFileResult refused = impl().downloadMetalinkFile("/grainfield/Grainfield_2_1_0_14.meta4");
    EXPECT_TRUE(refused.metalink.empty());
    EXPECT_EQ(refused.errorMessage, "network error has occurred");
    EXPECT_EQ(refused.networkError, 1);
}

TEST_F(Requests, SignOutWhileARequestWaitsKeepsItsTokenAndAnExpiryThenFailsWithTheEmptySession)
{
    for (const bool expire : {false, true}) {
        SCOPED_TRACE(expire ? "token expired meanwhile" : "token valid");
        freshFacade();
        signIn();
        // Expiring comes after the sign-in and before the request, so the request leaves with a
        // token that the service will turn down.
        if (expire)
            service->expireAccessTokensNow();
        service->control().delayReplies(dev::endpoint::ownedProducts, std::chrono::milliseconds(300));
        impl().startOwnedProductsRetrieval();
        // Signing out is allowed only once the service holds the request. That makes sure the
        // token was attached while the session still existed.
        ASSERT_TRUE(waitFor([&] { return service->callCount(dev::endpoint::ownedProducts) == 1; }));
        impl().logOut();
        settle();
        const auto sent = service->control().lastRequest(dev::endpoint::ownedProducts);
        ASSERT_TRUE(sent);
        // A prefix test: rfind with position 0 can only match at the start. The header still
        // carries the access token although the user has signed out since.
        EXPECT_EQ(sent->headers.at("authorization").rfind("Bearer acc-", 0), 0u);
        // The refresh finds the empty session: nothing to refresh with, so no refresh call.
        EXPECT_EQ(service->callCount(dev::endpoint::refreshToken), 0);
        // Leaves out the sign-in event. The valid token still brings both products after the
        // sign-out, while the expired one ends in a failure.
        expectEvents(recorder->events().mid(1),
            {"userLoggedOut", expire ? QString("ownedProductsFailure") : QString("ownedProductsResult n=2")});

        // One that starts after the sign-out is not sent: it fails at once.
        service->control().delayReplies(dev::endpoint::ownedProducts, std::chrono::milliseconds(0));
        // Counted before the start, so an unchanged number afterwards proves that the failure came
        // without a call to the service.
        const int calls = service->callCount(dev::endpoint::ownedProducts);
        impl().startOwnedProductsRetrieval();
        settle();
        EXPECT_EQ(service->callCount(dev::endpoint::ownedProducts), calls);
        EXPECT_EQ(recorder->events().constLast(), "ownedProductsFailure");
    }
}

TEST_F(Requests, ChangedConnectionSettingsApplyFromTheNextRequest)
{
    impl().startAllProductResourcesRetrieval();
    settle();
    auto second = startService();
    // The facade stays the same and only the settings change. One call at each service then shows
    // that the first request went to the old address and the second to the new one.
    pointAt(*second);
    impl().startAllProductResourcesRetrieval();
    settle();
    EXPECT_EQ(service->callCount(dev::endpoint::allResources), 1);
    EXPECT_EQ(second->callCount(dev::endpoint::allResources), 1);
    expectEvents(recorder->events(), {"allResourcesResult n=2", "allResourcesResult n=2"});
}

TEST_F(Requests, TextsOutsideAsciiReachTheServiceClientAsUtf8)
{
    configuration->setProxyAddress(QString::fromUtf8("http://pr\u00F8xy.example:8080"));
    configuration->setApiLanguage(QString::fromUtf8("de-\u00C4"));
    client::ConnectionConfiguration connection(configuration.get());
    // U+00F8 becomes the two bytes C3 B8. The escape \xB8 ends by itself before the x, which is no
    // hexadecimal digit.
    EXPECT_EQ(connection.snapshot().settings.proxyUri, "http://pr\xC3\xB8xy.example:8080");
    EXPECT_EQ(connection.snapshot().settings.userAgent, "Orvane/1.9.1 (R103)");

    // The proxy has a reserved example name, so the real request below has to go out without it.
    configuration->setProxyAddress("");
    impl().startAllProductResourcesRetrieval();
    settle();
    const auto sent = service->control().lastRequest(dev::endpoint::allResources);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->headers.at("accept-language"), "de-\xC3\x84");
    EXPECT_EQ(sent->headers.at("user-agent"), "Orvane/1.9.1 (R103)");
}

TEST_F(Requests, ManyConcurrentRequestsAreAllAnsweredQueuedOnAWorkerThread)
{
    QThread worker;
    worker.start();
    auto receiver = std::make_unique<QObject>();
    // The receiver has no parent, which moving to another thread requires. Slots connected with it
    // as context are then queued to the worker's event loop.
    receiver->moveToThread(&worker);
    std::mutex mutex;
    std::vector<QThread*> threads;
    QObject::connect(api.get(), &client::VelmoApi::ownedProductsRetrievalResult, receiver.get(),
        [&](const std::vector<sdk::OwnedProduct>& products) {
            // The worker appends to the list while the test thread polls its size.
            std::lock_guard<std::mutex> lock(mutex);
            // An incomplete answer is not counted, so the wait below would run out instead of
            // accepting it.
            if (products.size() == 2)
                threads.push_back(QThread::currentThread());
        });
    signIn();
    // Four times what the pool can run at once: with 8 threads that makes 32 requests, of which 24
    // have to queue at first.
    const int count = 4 * facade().threadPool().maxThreadCount();
    for (int i = 0; i < count; ++i)
        impl().startOwnedProductsRetrieval();
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(threads.size()) == count;
    },
        20000));
    for (QThread* thread : threads)
        EXPECT_EQ(thread, &worker);
    // The entry goes in the task's on-done step, which runs just after its result is there.
    EXPECT_TRUE(waitFor([&] { return facade().taskRegistry().size() == 0; }));
    receiver.reset();
    // Qt aborts when a QThread is destroyed while running, so its loop is ended and joined before
    // the object leaves scope.
    worker.quit();
    worker.wait();
}

// Whether the service can be reached is announced when it changes only: a request it answers,
// with a failure too, reaches it; one that cannot connect does not; a forgotten outcome is
// announced again.
TEST_F(Requests, TheFacadeAnnouncesWhetherTheServiceCanBeReachedWhenThatChanges)
{
    QList<bool> announced;
    QMutex mutex;
    // A direct connection runs the function on whichever thread emits, hence the mutex around the
    // list. Nothing waits in an event queue, so the order is that of the announcements.
    QObject::connect(
        api.get(), &client::VelmoApi::serviceReachabilityChanged, api.get(), [&](bool reachable) {
            QMutexLocker lock(&mutex);
            announced << reachable;
        },
        Qt::DirectConnection);
    const auto seen = [&] {
        // Hands out a copy made under the lock, so the comparison does not read a list that is
        // being changed.
        QMutexLocker lock(&mutex);
        return announced;
    };
    impl().startAllProductResourcesRetrieval();
    impl().startOwnedProductsRetrieval(); // refused without a sign-in: the service answered
    settle();
    // Two answered requests give one announcement, because the second finds the state already
    // known.
    EXPECT_EQ(seen(), QList<bool>({true}));

    service->stop();
    // Both fail to connect, but only the first changes the state, so a single false is added.
    impl().startAllProductResourcesRetrieval();
    impl().startAllProductResourcesRetrieval();
    settle();
    EXPECT_EQ(seen(), QList<bool>({true, false}));
    // Forgetting makes the next outcome count as new, so false appears a second time without a
    // true in between.
    api->forgetServiceReachability();
    impl().startAllProductResourcesRetrieval();
    settle();
    EXPECT_EQ(seen(), QList<bool>({true, false, false}));

    service->start();
    // The settings are pointed at the service again after its restart. Reaching it then changes
    // the state from false to true.
    pointAt(*service);
    impl().startAllProductResourcesRetrieval();
    settle();
    EXPECT_EQ(seen(), QList<bool>({true, false, false, true}));
}
