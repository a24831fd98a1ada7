// The installer queue over a fake installer type: order, duplicates, outcomes, the installation
// record, deletion and the check before install.
#include "DeploymentFakes.h"

#include "ProductDownloadsModel.h"
#include "ProductReinstallationModel.h"
#include "RealInstallerManager.h"
#include "Configuration.h"

#include "Fixtures.h"

#include <QFile>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

using namespace deploytest;
using zel::installer::fixtures::hostC;

namespace {

using Manager = client::RealInstallerManager<FakeInstaller>;

// The client's folders on drive C:, each of them existing so that none is reset to its default.
class InstallerQueue : public QtTest {
protected:
    // Gives each test a fresh fake, a full set of folders and engine names for products 1 to 3.
    // The installation record is built from these names and folders, so a product without a name
    // here needs one from its test.
    void SetUp() override
    {
        // The fake is steered and read through static functions, so its state would otherwise
        // carry over from the test before.
        FakeInstaller::reset();
        setLocation(&client::Configuration::setAppLocation, "Apps");
        setLocation(&client::Configuration::setContentLocation, "Content");
        setLocation(&client::Configuration::setVstLocation, "VST");
        setLocation(&client::Configuration::setVst64Location, "VST64");
        setLocation(&client::Configuration::setRtasLocation, "RTAS");
        setLocation(&client::Configuration::setDownloadLocation, "dl");
        easyPal.name(upid(1), {"Foo", "foo-internal", "Foo.exe"});
        easyPal.name(upid(2), {"Bar", "bar-internal", "Bar.exe"});
        easyPal.name(upid(3), {"Baz", "baz-internal", "Baz.exe"});
    }
    // Runs before the members are destroyed. Destroying the manager waits for its run, so an
    // installer still held by a test that stopped early would block there for good.
    void TearDown() override { FakeInstaller::release(); }

    // Takes the setter as a member pointer so that one helper serves all the locations. For "dl"
    // it asks hostC for "dl/x" and cuts the last segment, which leaves the folder itself.
    void setLocation(void (client::Configuration::*set)(const QUrl&), const std::string& relative)
    {
        (configuration.*set)(QUrl::fromLocalFile(QString::fromStdString(hostC(relative + "/x")).section('/', 0, -2)));
    }

    // The key by which a test sets the fake's behaviour for one artifact: the installer path, not
    // the product, so two installers of one product can behave differently.
    static std::wstring path(const client::InstallableArtifact& a) { return a.installerPath.toStdWString(); }

    NamingEasyPAL easyPal;
    client::Configuration configuration;
    client::ProductDownloadsModel downloads;
    client::ProductReinstallationModel reinstallation{downloads};
    const QString workingFolder = QString::fromStdString(hostC("work/x")).section('/', 0, -2);
    // Optional so that a test can destroy it early and so wait for the run to end. It is declared
    // after the objects given to its constructor and is therefore destroyed before them; keep that
    // order when adding members.
    std::optional<Manager> manager{std::in_place, easyPal, configuration, workingFolder, reinstallation};
    Recorder recorder{*manager};
};

// Holds A in its run while more is queued, then lets everything go. From {b, b} one B joins; from
// {otherB, b, a} the other B and A join, while b is still waiting and is skipped. With the first A
// that makes four installers.
TEST_F(InstallerQueue, DuplicatesAreSkippedAndWhatArrivesDuringARunJoinsIt)
{
    const auto a = artifact("A", 1);
    const auto b = artifact("B", 2);
    auto otherB = b;
    // Same product and name but another path, which is enough to make it a different entry for the
    // duplicate check.
    otherB.installerPath = QStringLiteral("C:\\dl\\B-other.exe");
    FakeBehaviour hold;
    hold.hold = true;
    FakeInstaller::behave(path(a), hold);

    manager->enqueue({a});
    // A must have started before the next calls. While it still waited in the queue, the second A
    // would count as a duplicate and the total would be three.
    ASSERT_TRUE(waitUntil([&] { return recorder.count("started A") == 1; }));
    EXPECT_EQ(manager->processingState(), 1);
    manager->enqueue({b, b});
    manager->enqueue({otherB, b, a}); // a has left the queue: it may be queued again
    ASSERT_TRUE(waitUntil([&] { return recorder.count("enqueued") == 4; }));
    // Released after the fourth entry is in, so that the later ones join a run in progress and do
    // not start one of their own.
    FakeInstaller::release();
    ASSERT_TRUE(waitUntil([&] { return recorder.count("succeeded") == 4; }));

    QStringList started;
    for (const QString& event : recorder.events) {
        if (event.startsWith("started"))
            started << event;
    }
    EXPECT_EQ(started, (QStringList{"started A", "started B", "started B", "started A"}));
    // Both B installers give the same "started B" event, so the path of the third one created
    // shows that it was the other file.
    EXPECT_EQ(FakeInstaller::created().at(2).installerPath, L"C:\\dl\\B-other.exe");
    EXPECT_EQ(FakeInstaller::mostAtOnce(), 1);
    // The state drops to 0 when the run is over. Waiting for it first gives a restart signal,
    // which comes at the end of a run, the chance to be seen by the next check.
    EXPECT_TRUE(waitUntil([&] { return manager->processingState() == 0; }));
    EXPECT_EQ(recorder.count("restart"), 0);
}

// Pairs what the fake installer does with the signal that must follow. The error is compared for
// failures alone; a success must leave no error at all.
struct OutcomeCase {
    const char* name;
    FakeBehaviour behaviour;
    bool succeeds;
    client::Error error; // of a failure; a text ending in "*" is a prefix
};

// InstallerQueue already derives from the test base class, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in that base a second time.
class InstallerOutcome : public InstallerQueue, public ::testing::WithParamInterface<OutcomeCase> {};

// Runs one installer per row and waits for whichever outcome arrives, so a wrong outcome fails at
// the comparison and not by running into the time limit.
TEST_P(InstallerOutcome, ResultsAndErrorsBecomeSignals)
{
    const OutcomeCase& row = GetParam();
    const auto a = artifact("A", 1);
    FakeInstaller::behave(path(a), row.behaviour);
    // Set before queueing, and expected back with the outcome. The list of flags must hold exactly
    // one entry, for successes and failures alike.
    reinstallation.setReinstall(a.upid, true);
    manager->enqueue({a});
    ASSERT_TRUE(waitUntil([&] { return recorder.count("succeeded") + recorder.count("failed") == 1; }));
    EXPECT_EQ(recorder.count("succeeded"), row.succeeds ? 1 : 0);
    ASSERT_EQ(recorder.reinstallFlags, std::vector<bool>{true});
    if (row.succeeds) {
        EXPECT_TRUE(recorder.errors.empty());
        return;
    }
    ASSERT_EQ(recorder.errors.size(), 1u);
    const client::Error& error = recorder.errors.front();
    // The star is a mark of the test and not part of the text, so chopped(1) removes it before the
    // prefix is compared.
    if (row.error.text.endsWith('*'))
        EXPECT_TRUE(error.text.startsWith(row.error.text.chopped(1))) << error.text.toStdString();
    else
        EXPECT_EQ(error.text, row.error.text);
    EXPECT_EQ(error.logText, row.error.logText);
    EXPECT_EQ(error.details, row.error.details);
}

// An installer that returns normally with these two values. The message is set for each of them,
// yet the NotSucceeded row expects empty details: text from the installer's messages does not
// reach the error.
FakeBehaviour result(std::int32_t restartState, std::int32_t succeeded)
{
    FakeBehaviour b;
    b.restartState = restartState;
    b.succeeded = succeeded;
    b.messages = {"exit code 1603"};
    return b;
}

// An installer that throws. The code counts for InstallerError, where it selects the message; the
// rows with other kinds pass 0.
FakeBehaviour raising(FakeBehaviour::Throw what, std::int32_t code, std::string detail)
{
    FakeBehaviour b;
    b.raise = what;
    b.code = code;
    b.detail = std::move(detail);
    return b;
}

// Takes the wording from the installer library, so the rows check that its message is passed on
// and need no change when the wording does.
QString message(std::int32_t code) { return QString::fromStdString(zel::installer::Exception::messageOf(code)); }

// The error's fields are the text for the user, the log text and the details. Restart states 0 and
// 1 both succeed; state 2 fails although succeeded is 1, with a default error. Code 11 gets its
// own user text while the library's message goes to the log, code 10 drops its detail "entry 3",
// and code 13 keeps "signal 11". Standard exceptions give their text to both user and log.
INSTANTIATE_TEST_SUITE_P(Outcomes, InstallerOutcome,
    ::testing::Values(OutcomeCase{"NoRestart", result(0, 1), true, {}},
        OutcomeCase{"Restart", result(1, 1), true, {}},
        OutcomeCase{"UnknownRestartState", result(2, 1), false, {}},
        OutcomeCase{"NotSucceeded", result(0, 0), false,
            {"An unkown error occurred while running the installer. Please restart Orvane and try again. If the "
             "problem persists, please contact support.",
                "Unknown error while running installer", ""}},
        OutcomeCase{"UninstallError", raising(FakeBehaviour::InstallerError, 11, "key gone"), false,
            {"<br/><br/>An error was encountered while trying to remove the previous installation. For more "
             "information on how to resolve this issue please consult the <a href=\"" ORVANE_UNINSTALL_ERROR_URL
             "\">knowledge base</a>.",
                message(11), "key gone"}},
        OutcomeCase{"UnzipErrorHasNoDetails", raising(FakeBehaviour::InstallerError, 10, "entry 3"), false,
            {message(10), message(10), ""}},
        OutcomeCase{"OtherInstallerError", raising(FakeBehaviour::InstallerError, 13, "signal 11"), false,
            {message(13), message(13), "signal 11"}},
        OutcomeCase{"RuntimeError", raising(FakeBehaviour::RuntimeError, 0, "disk gone"), false,
            {"disk gone", "disk gone", ""}},
        OutcomeCase{"OtherStandardError", raising(FakeBehaviour::OtherError, 0, "odd"), false, {"odd", "odd", ""}},
        OutcomeCase{"NotAStandardError", raising(FakeBehaviour::NotAnException, 0, ""), false,
            {"Unknown exception", "Unknown exception", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A and C ask for a restart and B fails between them. The request made by A must survive the
// failure, wait until C is done and be merged with the one from C into a single signal.
TEST_F(InstallerQueue, OneRestartSignalAfterTheRunAndTheQueueGoesOnAfterFailures)
{
    const auto a = artifact("A", 1);
    const auto b = artifact("B", 2);
    const auto c = artifact("C", 3);
    FakeInstaller::behave(path(a), result(1, 1));
    FakeInstaller::behave(path(b), raising(FakeBehaviour::InstallerError, 13, ""));
    FakeInstaller::behave(path(c), result(1, 1));
    manager->enqueue({a, b, c});
    // The restart signal is the last event of the run, so the whole list can be compared once it
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return recorder.count("restart") == 1; }));
    // An installer reports progress 0 when it starts and 1 when it returns. B throws, so it has no
    // "progress B 1" before "failed B".
    EXPECT_EQ(recorder.events,
        (QStringList{"enqueued A", "enqueued B", "enqueued C", "started A", "progress A 0", "progress A 1",
            "succeeded A", "started B", "progress B 0", "failed B", "started C", "progress C 0", "progress C 1",
            "succeeded C", "restart"}));
    manager.reset(); // waits for the run; no second restart
    // Delivers anything the manager left for this thread's event loop; without it a late second
    // signal would go uncounted.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.count("restart"), 1);
}

// One product as the engine and the configuration describe it. A row either names the error that
// stops it or expects the installer configuration that follows from its type, folder and names.
struct RecordCase {
    const char* name;
    qint32 type;
    const char* appFolder; // below C:; "" for the drive's root
    NamingEasyPAL::Names names;
    const char* error; // nullptr: the installer is created
};

class InstallationRecord : public InstallerQueue, public ::testing::WithParamInterface<RecordCase> {};

// Queues a single artifact and reads back the configuration with which the fake was created. That
// configuration is put together from the engine's names, the artifact and the client's folders.
TEST_P(InstallationRecord, FromTheEngineAndTheLocations)
{
    const RecordCase& row = GetParam();
    // The root needs its own path: setLocation would join an empty folder name with "/x" and so
    // pass "/x" to hostC, while "x" less its last segment leaves the root itself.
    if (*row.appFolder == 0)
        configuration.setAppLocation(QUrl::fromLocalFile(QString::fromStdString(hostC("x")).section('/', 0, -2)));
    else
        setLocation(&client::Configuration::setAppLocation, row.appFolder);
    // SetUp names products 1 to 3, so product 7 has nothing but the row's names and error codes.
    easyPal.name(upid(7), row.names);
    auto a = artifact("Seven", 7, row.type);
    manager->enqueue({a});
    ASSERT_TRUE(waitUntil([&] { return recorder.count("succeeded") + recorder.count("failed") == 1; }));
    if (row.error) {
        // The failure must come before an installer exists, so that nothing has been started with
        // an incomplete configuration.
        EXPECT_TRUE(FakeInstaller::created().empty());
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].text, QString::fromUtf8(row.error));
        EXPECT_EQ(recorder.errors[0].logText, QString::fromUtf8(row.error));
        return;
    }
    ASSERT_EQ(FakeInstaller::created().size(), 1u);
    const zel::installer::InstallerConfiguration made = FakeInstaller::created()[0];
    EXPECT_TRUE(made.silent);
    EXPECT_EQ(made.installerPath, L"C:\\dl\\Seven.exe");
    EXPECT_EQ(made.tempDirectory, L"C:\\work");
    EXPECT_EQ(made.productName, row.names.product);
    EXPECT_EQ(made.internalName, row.names.internal);
    // A program name that is nothing but an extension says nothing about the program, so ".exe"
    // and ".app" are expected to arrive as an empty name; "Foo.exe" stays as it is.
    const std::string binary = row.names.binary == ".exe" || row.names.binary == ".app" ? "" : row.names.binary;
    EXPECT_EQ(made.executableName, binary);
    // An update leaves the choice of folders to its installer. Folders and components must then be
    // empty, even though the client has all its locations set.
    if (row.type == 2) {
        EXPECT_TRUE(made.useInstallerDefaults);
        EXPECT_TRUE(made.targetDirectory.empty());
        EXPECT_TRUE(made.contentDirectory.empty());
        EXPECT_TRUE(made.components.empty());
        return;
    }
    EXPECT_FALSE(made.useInstallerDefaults);
    // For "Apps" and "Foo" this gives C:\Apps\Foo. At the root it gives C:\Foo: the drive already
    // ends in a backslash and must not get a second one.
    const std::wstring app = *row.appFolder ? L"C:\\" + QString(row.appFolder).toStdWString() + L"\\" : L"C:\\";
    EXPECT_EQ(made.targetDirectory, app + QString::fromStdString(row.names.product).toStdWString());
    EXPECT_EQ(made.contentDirectory, L"C:\\Content");
    // The components are looked up by their key and not by position, which is why 9 is valid among
    // three entries. Each must carry its own plug-in folder and be selected.
    ASSERT_EQ(made.components.size(), 3u);
    EXPECT_EQ(made.components.at(2).directory, L"C:\\VST");
    EXPECT_EQ(made.components.at(3).directory, L"C:\\RTAS");
    EXPECT_EQ(made.components.at(9).directory, L"C:\\VST64");
    EXPECT_TRUE(made.components.at(2).selected && made.components.at(3).selected && made.components.at(9).selected);
}

// The internal name is the same for all rows, so a row differs just in what it is about: the
// product name or the program name.
NamingEasyPAL::Names names(const char* product, const char* binary = "Foo.exe")
{
    return {product, "internal", binary};
}

// Valid names with a separate error code for each of the three lookups, so a row can let one fail
// while the other two succeed.
NamingEasyPAL::Names failing(eError product, eError internal, eError binary)
{
    NamingEasyPAL::Names n = names("Foo");
    n.productError = product;
    n.internalError = internal;
    n.binaryError = binary;
    return n;
}

constexpr eError kOk = ZEL::PA::ERROR_NO_ERROR;
// The value of this code appears in the expected texts: "PAL error getProductName() 20" is the
// failed call followed by the number.
constexpr eError kNotFound = ZEL::PA::ERROR_PRODUCT_NOT_FOUND;

// Types 1 and 3 get folders, type 2 gets defaults, and 0 and 4 are refused. The product name
// becomes a folder below the application folder, so it must be a single plain segment: under
// C:\Apps, "Foo\..\..\Windows" would lead to C:\Windows. Separators of both kinds, a drive prefix,
// ".." and control characters are therefore refused, with the name unaltered in the message.
INSTANTIATE_TEST_SUITE_P(Records, InstallationRecord,
    ::testing::Values(RecordCase{"FullProduct", 1, "Apps", names("Foo"), nullptr},
        RecordCase{"FullProductAtTheDrivesRoot", 1, "", names("Foo"), nullptr},
        RecordCase{"PlayerEdition", 3, "Apps", names("Foo Player", "Foo Player.exe"), nullptr},
        RecordCase{"UpdateKeepsTheInstalledFolders", 2, "Apps", names("Foo"), nullptr},
        RecordCase{"ExtensionOnlyProgramName", 1, "Apps", names("Foo", ".exe"), nullptr},
        RecordCase{"AppExtensionOnly", 1, "Apps", names("Foo", ".app"), nullptr},
        RecordCase{"UnknownType", 0, "Apps", names("Foo"), "Unknown download type"},
        RecordCase{"ContentLibraryType", 4, "Apps", names("Foo"), "Unknown download type"},
        RecordCase{"UnknownProduct", 1, "Apps", failing(kNotFound, kOk, kOk), "PAL error getProductName() 20"},
        RecordCase{"NoInternalName", 1, "Apps", failing(kOk, kNotFound, kOk), "PAL error getInternalName() 20"},
        RecordCase{"NoProgramName", 1, "Apps", failing(kOk, kOk, kNotFound), "PAL error getBinaryName() 20"},
        RecordCase{"NameClimbsOut", 1, "Apps", names(".."), "The product name cannot be used as a folder name: .."},
        RecordCase{"NameWithSeparator", 1, "Apps", names("Foo\\..\\..\\Windows"),
            "The product name cannot be used as a folder name: Foo\\..\\..\\Windows"},
        RecordCase{"NameWithSlash", 3, "Apps", names("a/b"), "The product name cannot be used as a folder name: a/b"},
        RecordCase{"NameWithDrive", 1, "Apps", names("D:Foo"), "The product name cannot be used as a folder name: D:Foo"},
        RecordCase{"NameWithControl", 1, "Apps", names("Foo\n"), "The product name cannot be used as a folder name: Foo\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three conditions and whether the installer file is gone once its installation has succeeded.
struct DeletionCase {
    const char* name;
    bool deleteDownloads;
    bool isLocal;
    bool inDownloadFolder;
    bool deleted;
};

class InstallerDeletion : public InstallerQueue, public ::testing::WithParamInterface<DeletionCase> {};

// Puts a file where the artifact points, lets the fake succeed and looks whether the file is still
// there.
TEST_P(InstallerDeletion, OnlyADownloadOfOurFolderGoesAfterASuccess)
{
    const DeletionCase& row = GetParam();
    configuration.setDeleteDownloads(row.deleteDownloads);
    const std::string host = hostC(row.inDownloadFolder ? "dl/Foo.exe" : "elsewhere/Foo.exe");
    QFile file(QString::fromStdString(host));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file can stay empty: the fake does not run it, and its existence is all that is
    // compared.
    file.close();
    auto a = artifact("Foo", 1, 1, row.inDownloadFolder ? "C:\\dl\\Foo.exe" : "C:\\elsewhere\\Foo.exe");
    a.isLocal = row.isLocal;
    manager->enqueue({a});
    ASSERT_TRUE(waitUntil([&] { return recorder.count("succeeded") == 1; }));
    // Waits for the run to end. The success signal alone does not tell whether the step that
    // deletes the file is already over.
    manager.reset();
    EXPECT_EQ(!QFile::exists(QString::fromStdString(host)), row.deleted);
}

// The first row meets all the conditions and each of the others breaks exactly one, so each
// condition is shown to prevent the deletion by itself.
INSTANTIATE_TEST_SUITE_P(Deletion, InstallerDeletion,
    ::testing::Values(DeletionCase{"Download", true, false, true, true},
        DeletionCase{"SettingOff", false, false, true, false}, DeletionCase{"Local", true, true, true, false},
        DeletionCase{"OutsideTheDownloadFolder", true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first of two installers is refused. It must fail with a text that asks for a new download,
// its file must go so that it cannot be used again, and the second must install as usual.
TEST_F(InstallerQueue, AnInstallerThatFailsItsCheckIsDeletedAndNeverRuns)
{
    const std::string host = hostC("dl/Foo.exe");
    QFile file(QString::fromStdString(host));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto bad = artifact("Foo", 1, 1, "C:\\dl\\Foo.exe");
    const auto good = artifact("Bar", 2);
    // Installed before anything is queued, since a run may begin as soon as enqueue is called. The
    // check decides by product, so it needs nothing from the file.
    manager->setInstallerCheck([&](const client::InstallableArtifact& a) { return a.upid != bad.upid; });
    manager->enqueue({bad, good});
    ASSERT_TRUE(waitUntil([&] { return recorder.count("succeeded") + recorder.count("failed") == 2; }));
    EXPECT_EQ(recorder.count("failed Foo"), 1);
    EXPECT_EQ(recorder.count("succeeded Bar"), 1);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0].text,
        "The downloaded installer has changed since it was downloaded. Please download it again.");
    EXPECT_EQ(recorder.errors[0].logText, "Installer verification failed");
    // One installer for two artifacts: the check comes before the installer is created, and the
    // refused one does not get that far.
    ASSERT_EQ(FakeInstaller::created().size(), 1u);
    EXPECT_EQ(FakeInstaller::created()[0].productName, "Bar");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(host)));
}

} // namespace

namespace {

using zel::installer::fixtures::logLines;
using zel::installer::fixtures::standinWithBehaviour;
using zel::installer::fixtures::writeDownloaded;

// The queue over the installer library and the stand-in setup program.
TEST_F(InstallerQueue, SetupProgramsRunOneAtATimeAndACrashDoesNotStopTheQueue)
{
    // The first program sleeps for 150 ms, long enough for a second one started too early to
    // overlap it. The second crashes, and the third shows that the queue carries on. All write to
    // the same log, which is read at the end.
    const std::pair<const char*, const char*> setups[] = {{"dl/Foo.exe", R"({"log": "C:\\log.txt", "sleepMs": 150})"},
        {"dl/Bar.exe", R"({"log": "C:\\log.txt", "crash": true})"},
        {"dl/Baz.exe", R"({"log": "C:\\log.txt", "sleepMs": 50})"}};
    for (const auto& [relative, behaviour] : setups)
        ASSERT_TRUE(writeDownloaded(hostC(relative), standinWithBehaviour(behaviour)));
    // The default installer type in place of the fake. The fixture's own manager stays idle, so
    // this run needs its own recorder.
    client::RealInstallerManager<> real(easyPal, configuration, workingFolder, reinstallation);
    Recorder seen(real);

    real.enqueue({artifact("Foo", 1, 1, "C:\\dl\\Foo.exe"), artifact("Bar", 2, 1, "C:\\dl\\Bar.exe"),
        artifact("Baz", 3, 1, "C:\\dl\\Baz.exe")});
    // Real processes are started here, so the wait is given its own limit.
    ASSERT_TRUE(waitUntil([&] { return seen.count("succeeded") + seen.count("failed") == 3; }, 30000));

    // A crash looks like any other failure: progress 0, no progress 1, then "failed Bar", after
    // which Baz starts.
    EXPECT_EQ(seen.events,
        (QStringList{"enqueued Foo", "enqueued Bar", "enqueued Baz", "started Foo", "progress Foo 0", "progress Foo 1",
            "succeeded Foo", "started Bar", "progress Bar 0", "failed Bar", "started Baz", "progress Baz 0",
            "progress Baz 1", "succeeded Baz"}));

    std::vector<std::string> targets;
    // Each line of the log is a JSON object in which one run tells what it saw and the arguments
    // it got.
    for (const std::string& line : logLines(hostC("log.txt"))) {
        const auto run = nlohmann::json::parse(line);
        // The default is true, so a line without the field fails as well and cannot pass for a run
        // without overlap.
        EXPECT_FALSE(run.value("overlapped", true)) << line;
        for (const std::string argument : run["argv"]) {
            // rfind with position 0 tests for a prefix: it looks at the start of the argument and
            // nowhere else.
            if (argument.rfind("TARGETDIR=", 0) == 0)
                targets.push_back(argument);
        }
    }
    // Order and number both count. Bar is in the list because it logs before it crashes, and each
    // folder reaches the command line with a closing backslash.
    EXPECT_EQ(targets, (std::vector<std::string>{"TARGETDIR=C:\\Apps\\Foo\\", "TARGETDIR=C:\\Apps\\Bar\\", "TARGETDIR=C:\\Apps\\Baz\\"}));
}

} // namespace
