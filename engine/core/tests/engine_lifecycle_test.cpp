/*
 * Drives the process-wide engine through starts, stops and failed starts, and checks its log,
 * proxy settings, download folder, image requests and path look-ups. The tests write registry
 * values or files first and then call the engine: log and proxy settings are in place before
 * init(), while getPath() also picks up a value written between two calls. Engine, Network,
 * TaskScheduler, OperationManager and DownloadManager2 are reached through instance(), so state
 * left in them outlives a single call sequence. Clients live on the stack of a test and are
 * therefore removed before it returns.
 */
#include "EngineFixture.h"

#include "engine/TaskScheduler.h"

#include <transfers/DownloadManager2.h>
#include <transfers/Network.h>

#include <oslayer/SystemRoot.h>

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>

using namespace ZEL::PX3;
using engine_test::EngineTest;
using ZEL::PA::eError;

namespace {

// Gives the default data folder as text that ends in a separator; callers append a bare file name
// such as px3.log or Products.db to it.
std::string documentsPraxide()
{
    ZEL::GP::Path folder;
    folder.documentsFolder(true, "Praxide");
    return folder.fullText;
}

// Records the broadcasts it hears.
struct Listener : ZEL::PA::ClientBase {
    // Every broadcast adds to kinds, but only one that carries image data adds to names. The data
    // arrives const, so the reply is written back through a const_cast; that field is how
    // notifyNeedImage() learns that a client has helped.
    void onNotification(std::uint32_t kind, const ZEL::PA::NotificationData& data) override
    {
        kinds.push_back(kind);
        if (auto* need = dynamic_cast<const ZEL::PA::NeedImageNotificationData*>(&data)) {
            names.push_back(need->imageName);
            const_cast<ZEL::PA::NeedImageNotificationData*>(need)->answered = answer;
        }
    }
    void onOperationEvent(const ZEL::PA::tOperationStatus&, eError, const ZEL::PA::OperationData&) override {}
    std::vector<std::uint32_t> kinds;
    std::vector<std::string> names;
    // The reply given to each image request; a test sets it to true to play the client that can
    // supply the picture.
    bool answer = false;
};

} // namespace

// Runs the whole cycle twice with the same client, because the second round fails if deInit()
// leaves anything running that init() expects to start itself.
TEST_F(EngineTest, InitDeInitAndInitAgain)
{
    Engine& engine = Engine::instance();
    Listener listener;
    ASSERT_EQ(engine.addClient(&listener), ZEL::PA::ERROR_NO_ERROR);
    // A client can be registered once only: the duplicate is refused with the same code as a null
    // pointer.
    EXPECT_EQ(engine.addClient(&listener), ZEL::PA::ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(engine.addClient(nullptr), ZEL::PA::ERROR_INVALID_ARGUMENT);

    for (int round = 0; round < 2; ++round) {
        // Emptied per round, so the list compared below holds the broadcasts of this start alone.
        listener.kinds.clear();
        ASSERT_EQ(engine.init(), ZEL::PA::ERROR_NO_ERROR) << round;
        EXPECT_TRUE(engine.isInitialized());
        EXPECT_EQ(engine.state(), Ready);
        EXPECT_EQ(listener.kinds, std::vector<std::uint32_t>{0}); // state 0 -> 3, once
        EXPECT_TRUE(Network::instance().isRunning());
        EXPECT_TRUE(TaskScheduler::instance().isRunning());
        EXPECT_TRUE(OperationManager::instance().hasClient(&engine));
        EXPECT_TRUE(DownloadManager2::instance().isEnabled());
        EXPECT_EQ(engine.init(), ZEL::PA::ERROR_NO_ERROR); // a second init changes nothing
        EXPECT_EQ(listener.kinds.size(), 1u);

        engine.deInit();
        EXPECT_FALSE(engine.isInitialized());
        EXPECT_EQ(engine.state(), Uninitialized);
        EXPECT_EQ(listener.kinds.size(), 1u); // no notification on the way down
        EXPECT_FALSE(Network::instance().isRunning());
        EXPECT_FALSE(TaskScheduler::instance().isRunning());
        // Counts the workers as well as asking for the running flag, so a stop that leaves threads
        // behind is noticed.
        EXPECT_EQ(TaskScheduler::instance().workerCount(), 0u);
        EXPECT_FALSE(OperationManager::instance().hasClient(&engine));
        engine.deInit(); // nothing more
    }
    // The client was added once, before the first round, and is still known after two deInit()
    // calls. Stopping the engine does not drop its clients, so each must be removed by hand.
    EXPECT_EQ(engine.removeClient(&listener), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(engine.removeClient(&listener), ZEL::PA::ERROR_INVALID_ARGUMENT);
}

// Puts two obstacles in the way, one after the other: a network and then a scheduler that already
// run. Each makes init() fail, and the failed init() stops the obstacle too, which is why the last
// attempt goes through without any clean-up here.
TEST_F(EngineTest, AFailedStartIsUndoneSoTheNextOneSucceeds)
{
    setUserDword("LogLevel", 4);
    Engine& engine = Engine::instance();
    ASSERT_EQ(Network::instance().start(1), 0); // still running from elsewhere
    EXPECT_EQ(engine.init(), ZEL::PA::ERROR_UNKNOWN);
    EXPECT_FALSE(engine.isInitialized());
    EXPECT_EQ(engine.state(), Uninitialized);
    EXPECT_FALSE(Network::instance().isRunning());
    // LogLevel 4 lets a start open the log, so a stream still open here would be a leftover of the
    // failed start.
    EXPECT_FALSE(engineLogStream().isOpen());

    ASSERT_TRUE(TaskScheduler::instance().start(1)); // the scheduler left running
    EXPECT_EQ(engine.init(), ZEL::PA::ERROR_UNKNOWN);
    EXPECT_FALSE(TaskScheduler::instance().isRunning());

    EXPECT_EQ(engine.init(), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_TRUE(engine.isInitialized());
}

// A change passes when the old or the new state is Ready. Uninitialized to Ready and Ready to
// Deinitializing go through, Deinitializing to Uninitialized is refused, and the way out of
// Deinitializing leads over Ready again.
TEST_F(EngineTest, SetStateOnlyFromOrToReady)
{
    Engine& engine = Engine::instance();
    EXPECT_FALSE(engine.setState(Initializing, true)); // 0 -> 1 refused
    EXPECT_EQ(engine.state(), Uninitialized);
    EXPECT_TRUE(engine.setState(Ready, false));
    EXPECT_TRUE(engine.setState(Deinitializing, false));
    EXPECT_FALSE(engine.setState(Uninitialized, false));
    EXPECT_TRUE(engine.setState(Ready, false));
    EXPECT_TRUE(engine.setState(Ready, true)); // unchanged: no notification
    // Sets the state without init() ever having run. The state and the initialised flag are
    // separate, and deInit() goes by the flag, so it must not reset the state here.
    ASSERT_TRUE(engine.setState(Deinitializing, false));
    engine.deInit(); // not initialised: leaves the state alone
    EXPECT_EQ(engine.state(), Deinitializing);
}

TEST_F(EngineTest, LogHeaderLinesAndEnd)
{
    setUserDword("LogLevel", 4);
    Engine& engine = Engine::instance();
    ASSERT_EQ(engine.init(), ZEL::PA::ERROR_NO_ERROR);
    // Level 5 lies above the configured 4, so this line must be missing from the file.
    engine.log("detail", 5);
    engine.deInit();

    std::string header;
    // Read only after deInit(), because the end marker expected as the last line is written when
    // the log closes.
    const std::vector<std::string> lines = logLines(documentsPraxide() + "px3.log", &header);
    EXPECT_EQ(header, "ZEL Praxide Engine v0.11.16.0 (64bit) Win 10.0.0.0\n\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "\n\n[End of log]");
    // Looks for a part of a line, so the checks do not depend on what else the line holds.
    auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_FALSE(has("could not set state")); // asked for before the log opens
    // The 3 is the number of the Ready state: the log is already open when init() reaches it.
    EXPECT_TRUE(has("Engine::setState 3"));
    EXPECT_FALSE(has("Engine initialized")); // level 6
    EXPECT_FALSE(has("detail"));
    EXPECT_TRUE(has("Engine::deInit"));
    EXPECT_FALSE(engineLogStream().isOpen());
}

TEST_F(EngineTest, NoLogWithoutALevelAndTheStartStillSucceeds)
{
    struct Case {
        const char* name;
        void (*setUp)();
    };
    // The order matters: nothing deletes LogLevel between the cases, so the one without a key has
    // to come first. The last one replaces the number 0 by a text, which counts as no level
    // although it reads "4".
    const Case cases[] = {
        {"no key", [] {}},
        {"level 0", [] { setUserDword("LogLevel", 0); }},
        {"level as text", [] { setUserString("LogLevel", "4"); }},
    };
    for (const Case& c : cases) {
        c.setUp();
        ASSERT_EQ(Engine::instance().init(), ZEL::PA::ERROR_NO_ERROR) << c.name;
        EXPECT_FALSE(engineLogStream().isOpen()) << c.name;
        Engine::instance().deInit();
        // The start succeeds without a log, and not even an empty file may appear in the default
        // folder.
        EXPECT_FALSE(ZEL::GP::Path(documentsPraxide() + "px3.log").exists()) << c.name;
    }
}

TEST_F(EngineTest, LogFileSettingAndAFolderThatCannotBeMade)
{
    setUserDword("LogLevel", 8);
    // Only the folder of this setting counts. The file name is replaced, so whatever.txt becomes
    // C:\logs\engine\px3.log, and the engine creates the folder, which nothing in this test does.
    setUserString("LogFile", "C:\\logs\\engine\\whatever.txt");
    ASSERT_EQ(Engine::instance().init(), ZEL::PA::ERROR_NO_ERROR);
    Engine::instance().deInit();
    EXPECT_FALSE(logLines("C:\\logs\\engine\\px3.log").empty());

    // A plain file now has the name the log folder would need, so the folder cannot be created.
    // The engine has to start all the same, just without a log.
    zel::test::putFile("C:\\blocked", "a file where the folder should be");
    setUserString("LogFile", "C:\\blocked\\px3.log");
    ASSERT_EQ(Engine::instance().init(), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_FALSE(engineLogStream().isOpen());
}

TEST_F(EngineTest, ProxySettings)
{
    Engine& engine = Engine::instance();
    // Recognisable start values: after a refused call the host must still read "unchanged", which
    // shows that nothing was written to the output.
    std::string host = "unchanged";
    std::int32_t port = -1;
    EXPECT_EQ(engine.setProxySettings("proxy.example", 3128, true), ZEL::PA::ERROR_NOT_INITIALIZED);
    EXPECT_EQ(engine.getProxySettings(host, port), ZEL::PA::ERROR_NOT_INITIALIZED);
    EXPECT_EQ(host, "unchanged");

    setUserString("ProxyHost", "start.example");
    setUserDword("ProxyPort", 8080);
    ASSERT_EQ(engine.init(), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(engine.getProxySettings(host, port), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(host, "start.example");
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(Network::instance().userAgent(), engine.versionBanner());

    // The last argument decides whether the values are stored. With false the running network uses
    // the new host at once, while the registry keeps the one from the start.
    EXPECT_EQ(engine.setProxySettings("session.example", 1, false), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(Network::instance().proxyHost(), "session.example");
    ZEL::GP::RegistryKey key;
    ASSERT_TRUE(ZEL::GP::openMakerRegistryKey(key, "Praxide", 9));
    std::string stored;
    EXPECT_TRUE(key.readString("ProxyHost", stored));
    EXPECT_EQ(stored, "start.example"); // not persisted

    EXPECT_EQ(engine.setProxySettings("kept.example", 3128, true), ZEL::PA::ERROR_NO_ERROR);
    std::uint32_t storedPort = 0;
    // The key was opened before the call and still shows the new values, so they have reached the
    // registry by the time setProxySettings() returns.
    EXPECT_TRUE(key.readString("ProxyHost", stored));
    EXPECT_TRUE(key.readDword("ProxyPort", storedPort));
    EXPECT_EQ(stored, "kept.example");
    EXPECT_EQ(storedPort, 3128u);
}

// Stores a number where a text is expected and a text where a number is expected. Neither is
// converted: the host comes out empty and the port 0 instead of 8080, and the start does not fail.
TEST_F(EngineTest, WrongValueTypesCountAsMissing)
{
    setUserDword("ProxyHost", 5);
    setUserString("ProxyPort", "8080");
    ASSERT_EQ(Engine::instance().init(), ZEL::PA::ERROR_NO_ERROR);
    std::string host = "x";
    std::int32_t port = -1;
    EXPECT_EQ(Engine::instance().getProxySettings(host, port), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 0);
}

TEST_F(EngineTest, DownloadFolder)
{
    Engine& engine = Engine::instance();
    std::string folder = "unchanged";
    EXPECT_EQ(engine.setDownloadDir("C:\\Downloads"), ZEL::PA::ERROR_NOT_INITIALIZED);
    ASSERT_EQ(engine.init(), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(engine.setDownloadDir(""), ZEL::PA::ERROR_INVALID_ARGUMENT);
    // The engine accepts existing folders only. DownloadManager2 behaves differently when called
    // directly, as the end of this test shows: it creates the missing folder.
    EXPECT_EQ(engine.setDownloadDir("C:\\missing\\folder"), ZEL::PA::ERROR_INVALID_ARGUMENT);
    // Writing a file brings C:\Downloads into being, which the next call depends on.
    zel::test::putFile("C:\\Downloads\\keep.txt", "");
    EXPECT_EQ(engine.setDownloadDir("C:\\Downloads"), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(engine.getDownloadDir(folder), ZEL::PA::ERROR_NO_ERROR);
    // The folder was given without a closing separator and comes back with one.
    EXPECT_EQ(folder, "C:\\Downloads\\");
    EXPECT_EQ(DownloadManager2::instance().setDownloadDir(ZEL::GP::Path()), 113);
    zel::test::putFile("C:\\file", "");
    // C:\file is a plain file, so no folder can be made below it; this gives another code than the
    // empty path above.
    EXPECT_EQ(DownloadManager2::instance().setDownloadDir(ZEL::GP::Path("C:\\file\\below\\")), 116);
    EXPECT_EQ(DownloadManager2::instance().setDownloadDir(ZEL::GP::Path("C:\\made\\here\\")), 0);
    EXPECT_TRUE(ZEL::GP::Path("C:\\made\\here\\").directoryExists());
}

// One client that answers is enough for a true result, and a client that does not answer is still
// asked each time. Broadcasts reach clients although init() has not run.
TEST_F(EngineTest, NeedImageAsksTheClients)
{
    Engine& engine = Engine::instance();
    Listener first, second;
    engine.addClient(&first);
    engine.addClient(&second);
    EXPECT_FALSE(engine.notifyNeedImage(nullptr, "icon.png"));
    second.answer = true;
    EXPECT_TRUE(engine.notifyNeedImage(nullptr, "logo.png"));
    EXPECT_EQ(first.names, (std::vector<std::string>{"icon.png", "logo.png"}));
    EXPECT_EQ(first.kinds, (std::vector<std::uint32_t>{7, 7}));
    // The engine outlives both listeners, so they must be taken out before they leave the scope.
    engine.removeClient(&first);
    engine.removeClient(&second);
}

// Asks for every kind from 0 to 11 with an empty registry, and for the two numbers just outside
// that range. The engine is not initialised here, and getPath() does not need it to be.
TEST_F(EngineTest, PathsByKind)
{
    Engine& engine = Engine::instance();
    const std::string data = documentsPraxide();
    ZEL::GP::Path path;

    // Without any registry value.
    EXPECT_FALSE(engine.getPath(0, path));
    // Kinds 0 and 1 are built from InstallDir and have no default, so they fail without it.
    EXPECT_FALSE(engine.getPath(1, path));
    EXPECT_TRUE(engine.getPath(4, path));
    EXPECT_EQ(path.fullText, data);
    EXPECT_TRUE(path.directoryExists());
    ZEL::GP::Path desktop;
    desktop.desktopFolder();
    EXPECT_TRUE(engine.getPath(5, path));
    EXPECT_EQ(path.fullText, desktop.fullText);
    EXPECT_TRUE(engine.getPath(6, path));
    // Without a LogFile value kind 6 gives the data folder; with one it gives that text, file name
    // included.
    EXPECT_EQ(path.fullText, data);
    EXPECT_TRUE(engine.getPath(7, path));
    EXPECT_EQ(path.fullText, data + "Products.db");
    ZEL::GP::Path common;
    common.commonProgramFiles(true);
    EXPECT_TRUE(engine.getPath(2, path));
    EXPECT_EQ(path.fullText, common.fullText + "Praxide\\");
    EXPECT_TRUE(engine.getPath(8, path));
    EXPECT_EQ(path.fullText, common.fullText);
    ZEL::GP::Path common32;
    ASSERT_TRUE(common32.commonProgramFilesX86(true));
    EXPECT_TRUE(engine.getPath(3, path));
    EXPECT_EQ(path.fullText, common32.fullText + "Praxide\\");
    EXPECT_TRUE(engine.getPath(9, path));
    EXPECT_EQ(path.fullText, common32.fullText);
    ZEL::GP::Path temp;
    temp.tempFolder();
    EXPECT_TRUE(engine.getPath(10, path));
    EXPECT_EQ(path.fullText, temp.fullText);
    EXPECT_FALSE(engine.getPath(11, path)); // the folder does not exist yet
    ZEL::GP::Path local;
    local.localAppData(true, "Orvane");
    // Once the folder is there the same call succeeds, so kind 11 looks at the disk each time.
    ASSERT_TRUE(local.createDirectories(true));
    EXPECT_TRUE(engine.getPath(11, path));
    EXPECT_EQ(path.fullText, local.fullText);
    for (int kind : {-1, 12}) {
        // Filled beforehand to show that a refused kind empties the path instead of leaving an old
        // value in it.
        path = ZEL::GP::Path("C:\\x.txt");
        EXPECT_FALSE(engine.getPath(kind, path));
        EXPECT_TRUE(path.fullText.empty());
    }
}

TEST_F(EngineTest, PathsFromTheRegistry)
{
    setMachineString("InstallDir", "C:\\Program Files\\Praxide");
    setUserString("UserDir", "D:\\Old name");
    setUserString("LogFile", "C:\\logs\\x.log");
    setUserString("Database", "C:\\db\\products.sqlite");
    Engine& engine = Engine::instance();
    ZEL::GP::Path path;
    EXPECT_TRUE(engine.getPath(0, path));
    EXPECT_EQ(path.fullText, "C:\\Program Files\\Praxide\\");
    EXPECT_TRUE(engine.getPath(1, path));
    EXPECT_EQ(path.fullText, "C:\\Program Files\\Praxide\\conf\\");
    EXPECT_TRUE(engine.getPath(5, path));
    EXPECT_EQ(path.fullText, "D:\\Old name\\");
    setUserString("DownloadLocation", "C:\\Downloads");
    EXPECT_TRUE(engine.getPath(5, path));
    EXPECT_EQ(path.fullText, "C:\\Downloads\\");
    EXPECT_TRUE(engine.getPath(6, path));
    EXPECT_EQ(path.fullText, "C:\\logs\\x.log");
    EXPECT_TRUE(engine.getPath(7, path));
    EXPECT_EQ(path.fullText, "C:\\db\\products.sqlite");
}

TEST_F(EngineTest, ACorruptRegistryStoreGivesTheDefaults)
{
    // Replaces the whole store by 4096 letters, so no value can be read from it. Init must treat
    // this like an empty registry: no proxy host, port 0, and default paths.
    ASSERT_TRUE(zel::test::writeFile(zel::os::systemRoot() + "/registry.db", std::string(4096, 'x')));
    ASSERT_EQ(Engine::instance().init(), ZEL::PA::ERROR_NO_ERROR);
    std::string host = "x";
    std::int32_t port = -1;
    EXPECT_EQ(Engine::instance().getProxySettings(host, port), ZEL::PA::ERROR_NO_ERROR);
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 0);
    ZEL::GP::Path path;
    EXPECT_TRUE(Engine::instance().getPath(7, path));
}

// A destructor that runs at process exit cannot be observed from inside the same process, so a
// child program starts the engine and ends without calling deInit(). The log it leaves behind is
// the evidence, hence the LogLevel set first.
TEST_F(EngineTest, ProcessExitTakesTheRunningEngineDown)
{
    setUserDword("LogLevel", 4);
    const int status = std::system(ENGINE_EXIT_PROBE);
    // The exit code means something only after a normal exit, so this has to be checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> lines = logLines(documentsPraxide() + "px3.log");
    ASSERT_FALSE(lines.empty());
    // The marker is written on an orderly stop, so its presence shows that the engine's destructor
    // took the engine down.
    EXPECT_EQ(lines.back(), "\n\n[End of log]");
}
