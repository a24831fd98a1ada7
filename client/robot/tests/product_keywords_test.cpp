/*
 * Drives the session and product keywords through the remote server, as a test-automation client
 * would, and checks the replies. The fixture registers the keywords on fixed product lists, starts
 * the server on the test thread and moves the orchestrator to a worker thread. run() sends a batch
 * of calls while event processing lets the server work, and outcome() reduces a successful reply
 * to its value so that it compares with pass() or failure(). A separate test walks the status
 * predicates without a server.
 */
#include "OVRobotXmlRpcServer.h"

#include "LogInViewModel.h"
#include "ProductRows.h"
#include "RemoteClient.h"
#include "TestModels.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace zel::cloud::client;
using namespace zel::cloud::client::testing;
using namespace zel::robot::testing;

namespace {

// Exposes the server for the remote client (the keywords are the object under test).
class TestServer : public zel::robot::OVRobotXmlRpcServer {
public:
    zel::robot::server& remote() { return *m_server; }
};

class ProductKeywords : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static storage, because QGuiApplication refers to argc and argv for as long as it lives,
        // here to the end of the process.
        static int argc = 1;
        static char name[] = "product_keywords_test";
        static char* argv[] = {name, nullptr};
        // The platform plugin is chosen when the application is built, so this must come first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
    }

    void SetUp() override
    {
        worker.start();
        // Moved before any keyword can run, so that deploy requests are handled in the worker's
        // event loop.
        orchestrator.moveToThread(&worker);
        robot.registerSessionKeywords(login);
        robot.registerProductKeywords(full, updates, installed, orchestrator);
        // Port 0 asks the system for a free port, so parallel runs do not collide.
        robot.start(0);
    }
    void TearDown() override
    {
        // The thread must have ended before the members go: destroying a running QThread aborts
        // the program.
        worker.quit();
        worker.wait();
    }

    // The server's timer fires only while this thread processes events, hence the callback.
    QJsonArray run(const std::vector<QJsonArray>& calls)
    {
        return callRemote(robot.remote(), calls, [] { QCoreApplication::processEvents(); });
    }
    static QJsonArray keyword(const QString& name, const QJsonArray& arguments = {})
    {
        return call("run_keyword", {name, arguments});
    }
    static QJsonValue pass(const QJsonValue& value) { return QJsonObject{{"status", "PASS"}, {"return", value}}; }
    // Failed results are compared as whole objects, so the empty return value has to be present.
    static QJsonValue failure(const QString& text)
    {
        return QJsonObject{{"status", "FAIL"}, {"error", text}, {"return", ""}};
    }
    // A reply holding "ok" yields what is under it; a fault has no such key and comes back whole.
    static QJsonValue outcome(const QJsonValue& result)
    {
        const QJsonObject object = result.toObject();
        return object.contains("ok") ? object["ok"] : object;
    }

    // Beta appears twice with different identifiers and statuses, so a test can tell which row was
    // used: 42 with 9, or 43 with 10.
    TestListModel full{{{"Alpha", 41, 0}, {"Beta", 42, 9}, {"Beta", 43, 10}, {"Gamma", 44, 10}}};
    TestListModel updates{{{"Alpha", 51, 24}, {"Delta", 52, 19}}};
    TestListModel installed{{{"Alpha", 61, 0}}};
    QAbstractItemModelTester fullTester{&full, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester updatesTester{&updates, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QThread worker;
    TestOrchestrator orchestrator;
    LogInViewModel login;
    // Declared last to be destroyed first, while the lists and orchestrator its keywords refer to
    // still exist.
    TestServer robot;
};

} // namespace

TEST_F(ProductKeywords, NamesArgumentsAndDocumentation)
{
    const QJsonArray results = run({call("get_keyword_names"), call("get_keyword_arguments", {"login_user_to_api"}),
        call("get_keyword_arguments", {"is_product_installed"}),
        call("get_keyword_arguments", {"number_of_available_updates"}),
        call("get_keyword_documentation", {"is_product_installed"}),
        call("get_keyword_documentation", {"login_user_to_api"}),
        call("get_keyword_documentation", {"deploy_update"})});
    ASSERT_EQ(results.size(), 7);
    EXPECT_EQ(outcome(results[0]),
        (QJsonArray{"deploy_not_installed_product", "deploy_update", "get_full_product_deployment_status",
            "get_update_deployment_status", "has_full_product_deployment_finished",
            "has_full_product_deployment_succeeded", "has_update_installation_finished",
            "has_update_installation_succeeded", "is_not_installed_product_available",
            "is_product_installed", "is_update_available", "login_user_to_api",
            "logout_user_from_api", "number_of_available_updates", "number_of_not_installed_products",
            "stop_remote_server"}));
    // The session keyword has only numbered argument names, whereas the product keyword below
    // names its own.
    EXPECT_EQ(outcome(results[1]), (QJsonArray{"arg1", "arg2"}));
    EXPECT_EQ(outcome(results[2]), (QJsonArray{"Product name"}));
    EXPECT_EQ(outcome(results[3]), (QJsonArray{}));
    EXPECT_EQ(outcome(results[4]), "Arguments: string\n\nReturns if the product is installed");
    EXPECT_EQ(outcome(results[5]), "Arguments: string string\n\nLogs in the given user");
    EXPECT_EQ(outcome(results[6]), "Arguments: string\n\nRun the product installer from the \"Available updates\" list");
}

TEST_F(ProductKeywords, ListsAndStatuses)
{
    const QJsonArray results = run({
        keyword("number_of_not_installed_products"),
        keyword("number_of_available_updates"),
        keyword("is_product_installed", {"Alpha"}),
        keyword("is_product_installed", {"alpha"}),
        keyword("is_product_installed", {"Alpha "}),
        keyword("is_not_installed_product_available", {"Gamma"}),
        keyword("is_update_available", {"Gamma"}),
        keyword("get_full_product_deployment_status", {"Beta"}),
        keyword("has_full_product_deployment_succeeded", {"Beta"}),
        keyword("get_update_deployment_status", {"Gamma"}),
        keyword("has_full_product_deployment_finished", {"Nobody"}),
        keyword("deploy_update", {"Nobody"}),
        keyword("has_update_installation_finished", {"Delta"}),
        keyword("has_update_installation_succeeded", {"Alpha"}),
        keyword("is_product_installed"),
        keyword("is_product_installed", {5}),
    });
    ASSERT_EQ(results.size(), 16);
    EXPECT_EQ(outcome(results[0]), pass(4));
    EXPECT_EQ(outcome(results[1]), pass(2));
    EXPECT_EQ(outcome(results[2]), pass(true));
    // Names match exactly, so neither another case nor a trailing space finds Alpha.
    EXPECT_EQ(outcome(results[3]), pass(false));
    EXPECT_EQ(outcome(results[4]), pass(false));
    EXPECT_EQ(outcome(results[5]), pass(true));
    EXPECT_EQ(outcome(results[6]), pass(false));
    EXPECT_EQ(outcome(results[7]), pass(9)) << "the first of two equal rows";
    // Status 9 of the first Beta row decides; the second row's 10 would give false.
    EXPECT_EQ(outcome(results[8]), pass(true));
    EXPECT_EQ(outcome(results[9]), failure("Couldn't find product: Gamma"));
    EXPECT_EQ(outcome(results[10]), failure("Couldn't find product: Nobody"));
    EXPECT_EQ(outcome(results[11]), failure("Couldn't find product: Nobody"));
    EXPECT_EQ(outcome(results[12]), pass(false)) << "a paused download has not finished";
    EXPECT_EQ(outcome(results[13]), pass(true));
    // A missing or non-string argument is a protocol fault, unlike the FAIL result for an unknown
    // product.
    EXPECT_EQ(outcome(results[14]), fault(-32401, "Not String, type=0"));
    EXPECT_EQ(outcome(results[15]), fault(-32401, "Not String, type=7"));
}

TEST(ProductStatusSets, EveryStatus)
{
    // finished full deployment, succeeded full, finished update installation, succeeded update
    const std::vector<int> finishedFull{3, 5, 9, 10, 18, 20, 25, 26};
    // Differs from the full set by 24 alone, the successful update.
    const std::vector<int> finishedUpdate{3, 5, 9, 10, 18, 20, 24, 25, 26};
    auto in = [](const std::vector<int>& set, int status) {
        return std::find(set.begin(), set.end(), status) != set.end();
    };
    // Runs one step past both ends of the 0 to 26 range to check that outside values satisfy
    // nothing.
    for (int status = -1; status <= 27; ++status) {
        EXPECT_EQ(hasFullDeploymentFinished(status), in(finishedFull, status)) << status;
        EXPECT_EQ(hasFullDeploymentSucceeded(status), status == 9) << status;
        EXPECT_EQ(hasUpdateInstallationFinished(status), in(finishedUpdate, status)) << status;
        EXPECT_EQ(hasUpdateInstallationSucceeded(status), status == 9 || status == 24) << status;
    }
}

TEST_F(ProductKeywords, DeployRequestsArriveOnTheOrchestratorsThread)
{
    QSignalSpy deployed(&orchestrator, &TestOrchestrator::deployed);
    const QJsonArray results = run({keyword("deploy_not_installed_product", {"Beta"}), keyword("deploy_update", {"Delta"})});
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(outcome(results[0]), pass(""));
    EXPECT_EQ(outcome(results[1]), pass(""));
    // The reply may come before the worker has handled the request, so the recorded requests are
    // polled for up to 100 waits of 100 ms, about 10 seconds. A signal sent before wait() begins
    // is not lost: that wait times out and the count is read again.
    for (int i = 0; i < 100 && orchestrator.requests().size() < 2; ++i)
        deployed.wait(100);
    const auto requests = orchestrator.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Beta resolves to its first row, 42, not 43.
    EXPECT_EQ(requests[0].id, zel::commons::DownloadID(42));
    EXPECT_EQ(requests[1].id, zel::commons::DownloadID(52));
    EXPECT_EQ(requests[0].thread, &worker);
}

TEST_F(ProductKeywords, SessionKeywords)
{
    QSignalSpy logIn(&login, &LogInViewModel::logInTriggered);
    QSignalSpy logOut(&login, &LogInViewModel::logOutTriggered);
    const QJsonArray results = run({keyword("login_user_to_api", {"  someone@example.com ", " secret "}),
        keyword("login_user_to_api", {"only one"}),
        keyword("login_user_to_api", {"name", 7}),
        keyword("logout_user_from_api")});
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(outcome(results[0]), pass(""));
    EXPECT_EQ(outcome(results[1]), fault(-32401, "Not String, type=0"));
    EXPECT_EQ(outcome(results[2]), fault(-32401, "Not String, type=7"));
    EXPECT_EQ(outcome(results[3]), pass(""));
    // The two malformed calls raise no signal, so only the first login is recorded.
    ASSERT_EQ(logIn.size(), 1);
    // The user name arrives trimmed, but the password keeps its spaces.
    EXPECT_EQ(logIn[0][0].toString(), "someone@example.com");
    EXPECT_EQ(logIn[0][1].toString(), " secret ");
    EXPECT_EQ(logOut.size(), 1);
}
