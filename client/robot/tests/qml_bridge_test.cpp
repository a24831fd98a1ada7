/*
 * Checks the keywords that the server derives from live objects: slots, properties and model roles
 * of the backend map and of named objects in a QML scene. SetUp() loads the scene, fills the map,
 * registers the keywords and opens the port, in that order. Tests then send batches through run(),
 * which processes events while calls are pending, and compare outcome() with pass() or error().
 * Calls in a batch act on the same objects in sequence, so a later one can see what an earlier one
 * wrote.
 */
#include "OVRobotXmlRpcServer.h"

#include "RemoteClient.h"
#include "TestModels.h"
#include "TestObjects.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include <iterator>

using namespace zel::robot::testing;

namespace {

class TestServer : public zel::robot::OVRobotXmlRpcServer {
public:
    zel::robot::server& remote() { return *m_server; }
};

class QmlBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "qml_bridge_test";
        static char* argv[] = {name, nullptr};
        // No OpenGL on the offscreen platform here: the software scene graph needs none.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
    }

    void SetUp() override
    {
        // A local file loads synchronously, so the status can be tested on the next line.
        view.setSource(QUrl::fromLocalFile(QStringLiteral(ROBOT_TEST_SCENE)));
        // If this fails, the rest of SetUp() and the test body are skipped, but TearDown() still
        // runs.
        ASSERT_EQ(view.status(), QQuickView::Ready);
        probe = new Probe(view.engine());
        backend.insert("probe", QVariant::fromValue(probe));
        backend.insert("emptyModel", QVariant::fromValue(static_cast<QObject*>(&emptyModel)));
        backend.insert("list", QVariant::fromValue(static_cast<QObject*>(&list)));
        backend.insert("plain", 5);
        // Comes after the scene and the map are complete, since the keywords are made from what
        // they hold.
        robot.addQmlObjectKeywords(view, backend);
        robot.remote().listen(0);
    }
    // The probe has no parent and the map does not own it, so it is deleted here while the view's
    // engine still exists.
    void TearDown() override { delete probe; }

    QJsonArray run(const std::vector<QJsonArray>& calls)
    {
        return callRemote(robot.remote(), calls, [] { QCoreApplication::processEvents(); });
    }
    static QJsonArray keyword(const QString& name, const QJsonArray& arguments = {})
    {
        return call("run_keyword", {name, arguments});
    }
    static QJsonValue pass(const QJsonValue& value) { return QJsonObject{{"status", "PASS"}, {"return", value}}; }
    static QJsonValue outcome(const QJsonValue& result)
    {
        // A fault carries no "ok" key and is returned whole, so it compares with error().
        const QJsonObject object = result.toObject();
        return object.contains("ok") ? object["ok"] : object;
    }
    static QJsonValue error(const QString& text) { return fault(-32602, text); }

    QQuickView view;
    QQmlPropertyMap backend;
    // Null until the scene has loaded, which makes the delete in TearDown() harmless after a
    // failed SetUp().
    Probe* probe = nullptr;
    zel::cloud::client::testing::TestListModel emptyModel;
    zel::cloud::client::testing::TestListModel list{{{"Alpha", 7, 9}}};
    // The last member is destroyed first, before the objects its keywords refer to.
    TestServer robot;
};

} // namespace

TEST_F(QmlBridge, KeywordNames)
{
    const QJsonArray results = run({call("get_keyword_names"), call("get_keyword_arguments", {"probe.echo"}),
        call("get_keyword_documentation", {"probe.text ="}),
        call("get_keyword_documentation", {"list:status"})});
    ASSERT_EQ(results.size(), 4);
    QStringList names;
    for (const QJsonValue& name : outcome(results[0]).toArray())
        names << name.toString();
    // A slot is listed by bare name and by signature, which is how overloads are told apart; a
    // writable property also gets a second name ending in " =".
    for (const char* present : {"probe.echo", "probe.echo(QString)", "probe.sum10(int,int,int,int,int,int,int,int,int,int)",
             "probe.deleteLater", "probe.objectName", "probe.objectName =", "probe.readOnly",
             "probe.pick", "probe.pick(int)", "probe.pick(QString)", "emptyModel:row_count",
             "list:name", "list:downloadID", "list:status", "root.title", "first.number",
             "doomed.number"})
        EXPECT_TRUE(names.contains(present)) << present;
    // There is no setter for a constant property, nothing for the property starting with two
    // underscores and nothing for a map value that is no object.
    for (const char* absent : {"probe.readOnly =", "probe.__internal", "plain.objectName", "probe.unnamed"})
        EXPECT_FALSE(names.contains(absent)) << absent;
    for (const QString& name : names)
        EXPECT_FALSE(name.contains("unnamed")) << name.toStdString();
    // The argument name is the slot's own parameter name.
    EXPECT_EQ(outcome(results[1]), (QJsonArray{"text"}));
    EXPECT_EQ(outcome(results[2]), "Arguments: The value to be set\n\nSets the value of this property");
    EXPECT_EQ(outcome(results[3]), "Arguments: \n\nReturns the value of the role status for the row given as index");
}

TEST_F(QmlBridge, SlotCalls)
{
    QJsonArray ten, eleven;
    for (int i = 1; i <= 10; ++i)
        ten.append(i);
    eleven = ten;
    eleven.append(11);
    const QJsonArray results = run({
        keyword("probe.sum10", ten),
        keyword("probe.sum10", eleven),
        keyword("probe.echo", {"hello"}),
        keyword("probe.echo", {5}),
        keyword("probe.pick", {5}),
        keyword("probe.pick(QString)", {"x"}),
        keyword("probe.negate", {false}),
        keyword("probe.half", {5}),
        keyword("probe.url"),
        keyword("probe.variant", {"text"}),
        keyword("probe.jsArray"),
        keyword("probe.jsNumber"),
        keyword("probe.jsString"),
        keyword("probe.echo", {QJsonObject{{"a", 1}}}),
        keyword("probe.openUrl", {"example.com/page"}),
        keyword("probe.echo", {}),
        keyword("probe.dropped", {"text"}),
    });
    ASSERT_EQ(results.size(), 17);
    // The sum of 1 to 10 is 55, so all ten arguments arrived; an eleventh exceeds what a Qt method
    // call by name accepts.
    EXPECT_EQ(outcome(results[0]), pass(55));
    EXPECT_EQ(outcome(results[1]), error("Too many arguments (only 10 arguments allowed)"));
    EXPECT_EQ(outcome(results[2]), pass("hello"));
    // A number is not turned into a string for a QString parameter.
    EXPECT_EQ(outcome(results[3]), error("Could not invoke method with the given arguments"));
    // The bare name picks the overload by argument type: 5 selects pick(int).
    EXPECT_EQ(outcome(results[4]), pass("int"));
    EXPECT_EQ(outcome(results[5]), pass("string"));
    EXPECT_EQ(outcome(results[6]), pass(true));
    // The call itself succeeds with 5 taken as a double, but the 2.5 it returns is not passed on.
    EXPECT_EQ(outcome(results[7]), pass("")) << "a double return has no holder";
    EXPECT_EQ(outcome(results[8]), pass("")) << "a QUrl return has no holder";
    EXPECT_EQ(outcome(results[9]), pass("text"));
    EXPECT_EQ(outcome(results[10]), pass("")) << "an array in a QJSValue gives no result";
    EXPECT_EQ(outcome(results[11]), pass(2.5));
    EXPECT_EQ(outcome(results[12]), pass("js"));
    // An object argument has no conversion to the parameter type, so the call fails with the type
    // numbers in the message.
    EXPECT_EQ(outcome(results[13]), error("Cannot convert any_rpc::Value (4) to Qt type (10)"));
    // Text for a QUrl parameter may lack a scheme; http is added before the slot sees it.
    EXPECT_EQ(outcome(results[14]), pass("http://example.com/page"));
    EXPECT_EQ(outcome(results[15]), error("Could not invoke method with the given arguments"));
    EXPECT_EQ(outcome(results[16]), pass("")) << "a QString return has no holder";
}

TEST_F(QmlBridge, Properties)
{
    // Order matters: number is read as 3, set to 8 and read again.
    const QJsonArray results = run({
        keyword("probe.text"),
        keyword("probe.number"),
        keyword("probe.count"),
        keyword("probe.mode"),
        keyword("probe.link"),
        keyword("probe.readOnly"),
        keyword("probe.ratio"),
        keyword("probe.ratio =", {2.25}),
        keyword("probe.number =", {8}),
        keyword("probe.number"),
        keyword("probe.link =", {""}),
        keyword("probe.link =", {"example.org"}),
        keyword("probe.link"),
        keyword("probe.text =", {}),
        keyword("probe.text =", {7}),
        keyword("probe.enabled =", {true}),
        keyword("first.number"),
        keyword("root.title"),
        keyword("probe.objectName"),
    });
    ASSERT_EQ(results.size(), 19);
    EXPECT_EQ(outcome(results[0]), pass("backend")) << "the backend object wins over the scene's";
    EXPECT_EQ(outcome(results[1]), pass(3));
    // Too large for a signed 32-bit integer, so the value is expected as a double.
    EXPECT_EQ(outcome(results[2]), pass(4000000000.0));
    EXPECT_EQ(outcome(results[3]), pass(1));
    EXPECT_EQ(outcome(results[4]), pass("http://example.com/"));
    EXPECT_EQ(outcome(results[5]), pass("fixed"));
    // Reading a double property fails although writing one works, so the new ratio is checked on
    // the probe itself below.
    EXPECT_EQ(outcome(results[6]), error("Cannot convert QVariant (6) to anyrpc::Value"));
    EXPECT_EQ(outcome(results[7]), pass(""));
    EXPECT_EQ(outcome(results[8]), pass(""));
    EXPECT_EQ(outcome(results[9]), pass(8));
    // Empty text makes no valid URL and is refused; the next call sets a usable one.
    EXPECT_EQ(outcome(results[10]), error("Cannot convert anyrpc::Value (6) to QVariant (17)"));
    EXPECT_EQ(outcome(results[11]), pass(""));
    EXPECT_EQ(outcome(results[12]), pass("http://example.org"));
    EXPECT_EQ(outcome(results[13]), error("Wrong number of arguments (expected 1)"));
    EXPECT_EQ(outcome(results[14]), error("Cannot convert anyrpc::Value (7) to QVariant (10)"));
    EXPECT_EQ(outcome(results[15]), pass(""));
    EXPECT_EQ(outcome(results[16]), pass(1)) << "the first of two objects of one name";
    EXPECT_EQ(outcome(results[17]), pass("scene"));
    EXPECT_EQ(outcome(results[18]), pass("")) << "the backend object's own name is empty";
    EXPECT_DOUBLE_EQ(probe->ratio(), 2.25);
    EXPECT_TRUE(probe->enabled());
}

TEST_F(QmlBridge, ModelsAndDestroyedObjects)
{
    QObject* doomed = view.rootObject()->findChild<QObject*>("doomed");
    ASSERT_NE(doomed, nullptr);
    // Deleted after registration, so its keywords still exist but have no object behind them.
    delete doomed;
    const QJsonArray results = run({
        keyword("emptyModel:row_count"),
        keyword("emptyModel:name", {0}),
        keyword("list:row_count"),
        keyword("list:name", {0}),
        keyword("list:status", {0}),
        keyword("list:downloadID", {0}),
        keyword("list:name", {1}),
        keyword("list:name", {-1}),
        keyword("list:name", {"0"}),
        keyword("list:name", {}),
        keyword("doomed.number"),
        keyword("doomed.deleteLater"),
    });
    ASSERT_EQ(results.size(), 12);
    EXPECT_EQ(outcome(results[0]), pass(0));
    // The upper bound is the row count less one, so an empty model gives 0 to -1.
    EXPECT_EQ(outcome(results[1]), error("Index out of range. Index is 0, allowed range is 0 to -1"));
    EXPECT_EQ(outcome(results[2]), pass(1));
    EXPECT_EQ(outcome(results[3]), pass("Alpha"));
    EXPECT_EQ(outcome(results[4]), pass(9)) << "an enumeration reads as its number";
    EXPECT_EQ(outcome(results[5]), pass("00000000-0000-0000-0000-000000000007")) << "a download id reads as its text";
    EXPECT_EQ(outcome(results[6]), error("Index out of range. Index is 1, allowed range is 0 to 0"));
    EXPECT_EQ(outcome(results[7]), error("Index out of range. Index is -1, allowed range is 0 to 0"));
    // A number in text form is not accepted as a row.
    EXPECT_EQ(outcome(results[8]), error("Index is not a number"));
    EXPECT_EQ(outcome(results[9]), error("Wrong number of arguments (expected 1)"));
    EXPECT_EQ(outcome(results[10]), error("Object no longer exists"));
    // A destroyed object is reported as such even for deleteLater, rather than with the ownership
    // refusal.
    EXPECT_EQ(outcome(results[11]), error("Object no longer exists"));
}

TEST_F(QmlBridge, DeleteLaterLeavesOwnedObjectsAlone)
{
    // Objects of no owner: the keyword deletes them, as any slot call would.
    QPointer<QObject> loose = new QObject;
    // A plain new object counts as C++ owned, so the ownership is set explicitly; having no parent
    // either, this is the one object here that the keyword may delete.
    QQmlEngine::setObjectOwnership(loose, QQmlEngine::JavaScriptOwnership);
    robot.remote().addObject("loose", loose);
    QObject looseChildOwner;
    // Has JavaScript ownership like loose, so the parent alone must cause the refusal.
    QObject* child = new QObject(&looseChildOwner);
    QQmlEngine::setObjectOwnership(child, QQmlEngine::JavaScriptOwnership);
    robot.remote().addObject("child", child);
    // Lives on the stack, where a delete would be invalid, so the keyword must refuse.
    QObject cppOwned;
    robot.remote().addObject("cppOwned", &cppOwned);

    // Pairs keywords with the expected answer; both spellings of the slot must be refused, since
    // either would reach it.
    const struct {
        const char* keyword;
        bool deletes;
    } cases[] = {
        {"probe.deleteLater", false}, // a "backend" object the application owns
        {"probe.deleteLater()", false}, // the same slot by its signature
        {"list.deleteLater", false}, // a "backend" model
        {"root.deleteLater", false}, // the scene's root, which the view owns
        {"first.deleteLater", false}, // a scene object, which its parent owns
        {"child.deleteLater", false}, // a parent owns it, whatever the QML ownership says
        {"cppOwned.deleteLater", false}, // C++ owns it
        {"loose.deleteLater", true},
    };
    std::vector<QJsonArray> calls;
    for (const auto& c : cases)
        calls.push_back(keyword(c.keyword));
    const QJsonArray results = run(calls);
    ASSERT_EQ(results.size(), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(outcome(results[static_cast<int>(i)]),
            cases[i].deletes ? pass("") : error("Cannot delete this object: the application or the QML engine owns it"))
            << cases[i].keyword;

    // What was refused stays, and its keywords still answer; the loose object is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // deleteLater() only posts an event, which the line above delivers; without it a wrongly
    // accepted deletion could go unseen.
    EXPECT_TRUE(loose.isNull());
    EXPECT_EQ(looseChildOwner.children().size(), 1);
    const QJsonArray after = run({keyword("probe.text"), keyword("root.title"), keyword("first.number"),
        keyword("list:row_count"), keyword("loose.objectName")});
    ASSERT_EQ(after.size(), 5);
    EXPECT_EQ(outcome(after[0]), pass("backend"));
    EXPECT_EQ(outcome(after[1]), pass("scene"));
    EXPECT_EQ(outcome(after[2]), pass(1));
    EXPECT_EQ(outcome(after[3]), pass(1));
    EXPECT_EQ(outcome(after[4]), error("Object no longer exists"));
}
