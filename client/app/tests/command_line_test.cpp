/*
 * Checks the way of a product URL from the command line to the request it triggers. The parser
 * turns arguments into options, the persistor carries a URL over to a later start, and the request
 * handler holds a URL until it is told that it is ready, then signals the request. Log output
 * counts as a result here: a process-wide message handler collects the lines in a shared list,
 * which each capture empties when it begins.
 */
#include "commandline/CommandLine.h"
#include "commandline/CommandLineArgumentsPersistor.h"
#include "RpcRequestHandler.h"

#include "TestSettings.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace zel::cloud::client;

namespace {

const QString program = QStringLiteral("/opt/orvane/Orvane");
const QString productUrl = QStringLiteral("velmora-orvane://v1/add_product?upid=7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21");

QStringList logged;

// Marks critical messages with "C " and messages of other types, warnings included, with "D ".
void captureMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    logged << QString(type == QtCriticalMsg ? "C " : "D ") + text;
}

// Collects log lines for as long as it lives and then restores the earlier handler. Creating one
// empties the shared list, so captures must not be nested if the outer one's lines are still
// needed.
struct Captured {
    Captured() { logged.clear(), m_previous = qInstallMessageHandler(captureMessage); }
    ~Captured() { qInstallMessageHandler(m_previous); }
    QtMessageHandler m_previous;
};

} // namespace

TEST(CommandLine, OptionsAndUrlFromATableOfCommandLines)
{
    struct Case {
        QStringList arguments;
        bool clearSettings, robotRpc, robotQml;
        QString url;
        QString logLine; // a line that must have been logged, when not empty
    };
    // Some results depend on the whole line: --robotQml counts only together with --robotRpc, a
    // URL without --url is ignored, and a parse error resets everything, so --clearSettings before
    // the unknown --bogus stays false. A rejected URL, in contrast, leaves --robotRpc in force.
    const Case cases[] = {
        {{program}, false, false, false, {}, {}},
        {{program, "--clearSettings"}, true, false, false, {}, {}},
        {{program, "--robotRpc", "--robotQml"}, false, true, true, {}, {}},
        {{program, "--robotQml"}, false, false, false, {}, {}},
        {{program, "--url", productUrl}, false, false, false, productUrl, "D URL received:  \"" + productUrl + "\""},
        {{program, "--url=velmora-orvane:v1/add_product"}, false, false, false, "velmora-orvane:v1/add_product", {}},
        {{program, "--robotRpc", "--url", "https://example.com/"}, false, true, false, {},
            "C Invalid URL:  \"https://example.com/\"   Invalid URL"},
        {{program, productUrl}, false, false, false, {}, {}},
        {{program, "--clearSettings", "--bogus"}, false, false, false, {},
            "C An error occurred while processing the command line: Unknown option 'bogus'."},
        {{program, "--url"}, false, false, false, {},
            "C An error occurred while processing the command line: Missing value after '--url'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        Captured capture;
        const CommandLineOptions options = parseCommandLine(c.arguments);
        EXPECT_EQ(options.clearSettings, c.clearSettings);
        EXPECT_EQ(options.robotRpc, c.robotRpc);
        EXPECT_EQ(options.robotQml, c.robotQml);
        EXPECT_EQ(options.url, c.url);
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(logged.contains(c.logLine)) << logged.join('\n').toStdString();
        }
    }
}

TEST(CommandLine, SavedArgumentsReplayOnlyTheUrlAndAreTakenOnce)
{
    auto store = clientSettingsStore();
    CommandLineArgumentsPersistor persistor(store.get());
    EXPECT_TRUE(persistor.takeArguments().isEmpty());

    persistor.saveArguments({program, "--clearSettings", "--robotRpc", "--url", productUrl});
    // Pushes the saved list out of the first store, so that the second one, opened next, can read
    // it as a new start would.
    store->sync();
    auto reopened = clientSettingsStore();
    CommandLineArgumentsPersistor next(reopened.get());
    const QStringList saved = next.takeArguments();
    EXPECT_EQ(saved, (QStringList{program, "--url", productUrl}));
    const CommandLineOptions replayed = parseCommandLine(saved);
    EXPECT_FALSE(replayed.clearSettings);
    EXPECT_FALSE(replayed.robotRpc);
    EXPECT_EQ(replayed.url, productUrl);

    // Taking the arguments leaves the key in place with an empty list, so a second take returns
    // nothing.
    EXPECT_TRUE(reopened->contains("CommandLineArguments"));
    EXPECT_TRUE(next.takeArguments().isEmpty());

    // Without a URL only the program name survives, and --robotRpc is dropped.
    persistor.saveArguments({program, "--robotRpc"});
    EXPECT_EQ(persistor.takeArguments(), QStringList{program});
}

namespace {

// Counts what the handler signals. The connections capture this object's address and have no
// context object to end them, so it must not be moved and must be alive whenever the handler
// signals.
struct Requests {
    explicit Requests(RpcRequestHandler& handler)
    {
        QObject::connect(&handler, &RpcRequestHandler::addProduct, [this] { plain++; });
        QObject::connect(&handler, &RpcRequestHandler::addProductWithUpid,
            [this](const zel::commons::UPID& upid) { products.push_back(upid.toString()); });
    }
    int plain = 0;
    std::vector<std::string> products;
};

} // namespace

TEST(RpcRequestHandler, HoldsTheLatestUrlBackUntilReady)
{
    RpcRequestHandler handler;
    Requests requests(handler);
    // The second URL replaces the first one held back, so becoming ready yields one product
    // request and no plain one.
    handler.handleUrl("velmora-orvane://v1/add_product");
    handler.handleUrl(productUrl);
    EXPECT_EQ(requests.plain, 0);
    EXPECT_TRUE(requests.products.empty());

    handler.becomeReady();
    EXPECT_EQ(requests.products, std::vector<std::string>{"7d2a6c1e-0c61-4f4a-9a1f-3b1e0c6f9e21"});
    EXPECT_EQ(requests.plain, 0);

    handler.becomeReady(); // a later scan finds nothing pending
    EXPECT_EQ(requests.products.size(), 1u);
    // Once ready, the handler signals at once, and it also accepts the form without slashes after
    // the scheme.
    handler.handleUrl("velmora-orvane:v1/add_product");
    EXPECT_EQ(requests.plain, 1);
}

TEST(RpcRequestHandler, InvalidUrlsAreDroppedWithADebugLine)
{
    RpcRequestHandler handler;
    Requests requests(handler);
    // Ready first, because a URL that is merely held back would leave the counters at zero as well
    // and prove nothing.
    handler.becomeReady();
    Captured capture;
    handler.handleUrl("velmora-orvane://v2/add_product");
    handler.handleUrl("velmora-orvane://v1/add_product?upid=not-a-product");
    EXPECT_EQ(requests.plain, 0);
    EXPECT_TRUE(requests.products.empty());
    EXPECT_EQ(logged, (QStringList{"D Rpc request exception: Invalid URL", "D Rpc request exception: Invalid URL"}));
}
