/*
 * Runs the serving and the calling side of COM in one process: the test thread registers an
 * object, a second thread runs the message loop, and proxies then reach the object through a Unix
 * socket below the system root. A test ends the loop with postQuitMessage before it joins the
 * thread, since the join would otherwise wait forever. Other tests cover activation that fails
 * before a server answers, and the conversion of results to exit statuses and text. The class id
 * is shared by the activation tests, and two tests switch ZEL_SYSTEM_ROOT and put it back.
 */
#include "oslayer/Com.h"
#include "oslayer/Registry.h"
#include "oslayer/SystemRoot.h"

#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace zel::os;

namespace {

constexpr const char* kClass = "{0A1B2C3D-0000-4000-8000-000000000001}";
constexpr const char* kAdder = "{0A1B2C3D-0000-4000-8000-0000000000AD}";
constexpr const char* kOther = "{0A1B2C3D-0000-4000-8000-0000000000FF}";

// Method 0 adds one to its argument; method 1 answers S_FALSE; nothing else exists.
class Adder : public ComObject {
public:
    // kOther is left out on purpose: the tests ask for it to get NoInterface.
    std::vector<std::string> interfaceIds() const override { return {kIUnknown, kAdder}; }
    std::optional<HResult> invoke(const std::string& iid, std::uint32_t method, ComArgs& in, ComArgs& out) override
    {
        // An empty optional means the call could not be understood, which differs from a failing
        // HRESULT: the client sees its connection dropped, as the call of method 7 below shows.
        if (iid != kAdder)
            return std::nullopt;
        if (method == 0) {
            std::uint32_t value = 0;
            if (!in.getUInt32(value))
                return std::nullopt;
            // The sum is unsigned, so 0xFFFFFFFF would wrap to 0 and still answer Ok.
            out.putUInt32(value + 1);
            return hr::Ok;
        }
        if (method == 1)
            return hr::False;
        return std::nullopt;
    }
};

// Calls method 0 and returns the sum. The proxy must have been obtained for kAdder, because Adder
// refuses method numbers under another interface id.
std::uint32_t added(ComProxy& proxy, std::uint32_t value)
{
    ComArgs in, out;
    in.putUInt32(value);
    EXPECT_EQ(proxy.call(0, in, out), hr::Ok);
    std::uint32_t sum = 0; // the out values follow the result, which the call has taken
    EXPECT_TRUE(out.getUInt32(sum));
    return sum;
}

using zel::test::waitUntil;

// Sends raw bytes on a new connection to the class and tells whether the server hung up.
bool serverHangsUpOn(const std::string& bytes)
{
    // The server listens on a socket named after the class id, so a test can bypass ComProxy and
    // send bytes that a proxy would not produce.
    const std::string path = systemRoot() + "/run/com/" + kClass;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    // A failed connect counts as "not hung up", so a missing server fails the caller's check
    // instead of passing it.
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char answer[64];
    // This blocks until the server acts. Any answer bytes make the result false, and a server that
    // silently kept the connection would stall the test here.
    const bool hungUp = ::recv(socket, answer, sizeof answer, 0) <= 0; // closed, or reset over unread bytes
    ::close(socket);
    return hungUp;
}

// Builds a frame from a four-byte length, lowest byte first, and the payload. The length is a
// separate argument so that it can disagree with the payload: 64 * 1024 + 1 is 0x00010001 and
// becomes the bytes 01 00 01 00.
std::string frame(const std::string& payload, std::uint32_t length)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(length >> (8 * i));
    return bytes + payload;
}

// Writes the command under the class's LocalServer32 key for the current user. Repeated calls use
// the same key and value name, so the last command stands. A failed ASSERT leaves only this
// helper, and the caller carries on.
void registerLocalServer(const std::string& command)
{
    const RegKeyPath key{Hive::CurrentUser, RegistryView::View64,
        std::string("Software\\Classes\\CLSID\\") + kClass + "\\LocalServer32"};
    ASSERT_EQ(regCreateKey(key), 0);
    ASSERT_EQ(regSetValue(key, "", {RegType::String, regStringBytes(command)}), 0);
}

} // namespace

// One case: the serving side is one per process.
TEST(ComServer, ServesCallsOneAtATimeAndSurvivesBadClients)
{
    // The factory hands out this one object for each activation, and the running-object table gets
    // it later too.
    auto adder = std::make_shared<Adder>();
    std::uint32_t cookie = 0;
    ASSERT_EQ(registerClassObject(
                  kClass, [adder] { return adder; }, cookie),
        hr::Ok)
        << lastComError();
    int loopResult = -1;
    // The loop needs its own thread because createInstance and the calls wait on the test thread
    // for answers. loopResult is read only after the join, so the two threads never touch it at
    // once.
    std::thread loop([&] { loopResult = runMessageLoop(); });

    std::unique_ptr<ComProxy> proxy;
    ASSERT_EQ(createInstance(kClass, kAdder, proxy), hr::Ok) << lastComError();
    EXPECT_EQ(added(*proxy, 41), 42u);
    EXPECT_EQ(proxy->call(1), hr::False);
    // The count belongs to the serving side and may lag behind the client's return, hence the wait
    // instead of a direct comparison.
    EXPECT_TRUE(waitUntil([] { return moduleLockCount() == 1; }));

    std::unique_ptr<ComProxy> same, none;
    EXPECT_EQ(proxy->queryInterface(kOther, none), hr::NoInterface);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(proxy->queryInterface(kIUnknown, same), hr::Ok);
    // The second proxy holds a reference of its own, so the count goes from 1 to 2 although both
    // lead to the same object.
    EXPECT_TRUE(waitUntil([] { return moduleLockCount() == 2; }));
    same.reset(); // closing the connection releases its reference
    EXPECT_TRUE(waitUntil([] { return moduleLockCount() == 1; }));
    std::unique_ptr<ComProxy> wrong;
    EXPECT_EQ(createInstance(kClass, kOther, wrong), hr::NoInterface);

    // Garbage, an oversized frame and an unknown method drop only that connection.
    EXPECT_TRUE(serverHangsUpOn(frame(std::string("\x63\x01\x02", 3), 3)));
    // The header announces 65537 bytes but 16 follow. The server has to refuse on the length
    // alone; waiting for the rest would leave both sides stuck.
    EXPECT_TRUE(serverHangsUpOn(frame(std::string(16, 'x'), 64 * 1024 + 1)));
    std::unique_ptr<ComProxy> careless;
    ASSERT_EQ(createInstance(kClass, kAdder, careless), hr::Ok);
    EXPECT_EQ(careless->call(7), hr::Disconnected);
    // The first proxy has to keep working after the three dropped connections.
    EXPECT_EQ(added(*proxy, 1), 2u);

    // The running-object table finds the object by its class.
    std::uint32_t running = 0;
    ASSERT_EQ(registerRunningObject(kClass, adder, kAdder, running), hr::Ok);
    std::unique_ptr<ComProxy> found;
    ASSERT_EQ(getRunningObject(kClass, found), hr::Ok);
    EXPECT_EQ(added(*found, 9), 10u);
    EXPECT_EQ(revokeRunningObject(running), hr::Ok);
    std::unique_ptr<ComProxy> gone;
    EXPECT_EQ(getRunningObject(kClass, gone), hr::ObjectNotRunning);

    // A revoked class is no longer reached; the loop ends with the quit code.
    EXPECT_EQ(revokeClassObject(cookie), hr::Ok);
    std::unique_ptr<ComProxy> late;
    // The loop is still running and older proxies are still open, so the refusal comes from the
    // revocation and not from a stopped server.
    EXPECT_EQ(createInstance(kClass, kAdder, late), hr::ClassNotRegistered);
    // The loop has to end although proxies are still connected; its return value is the number
    // given here.
    postQuitMessage(3);
    loop.join();
    EXPECT_EQ(loopResult, 3);
}

TEST(ComServer, ARootWithBlanksStillFindsItsRunningObjects)
{
    zel::test::TempDir folder;
    const std::string root = folder.path() + "/with blanks";
    ASSERT_TRUE(makeHostFolders(root));
    // The variable must already be set, because a std::string cannot be built from the null
    // pointer that getenv gives for an unset one.
    const std::string previous = std::getenv("ZEL_SYSTEM_ROOT");
    ::setenv("ZEL_SYSTEM_ROOT", root.c_str(), 1);
    // The thread starts after the root has changed, so the serving and the calling side look in
    // the same folder.
    std::thread loop([] { runMessageLoop(); });
    std::uint32_t running = 0;
    // From here on the checks are EXPECT: a fatal one would return past the join, and destroying a
    // joinable thread ends the whole process.
    EXPECT_EQ(registerRunningObject(kClass, std::make_shared<Adder>(), kAdder, running), hr::Ok) << lastComError();
    std::unique_ptr<ComProxy> found;
    EXPECT_EQ(getRunningObject(kClass, found), hr::Ok);
    if (found) {
        EXPECT_EQ(added(*found, 1), 2u);
    }
    // The connection is closed while the loop still runs, before the object is revoked.
    found.reset();
    EXPECT_EQ(revokeRunningObject(running), hr::Ok);
    postQuitMessage(0);
    loop.join();
    ::setenv("ZEL_SYSTEM_ROOT", previous.c_str(), 1);
}

TEST(ComActivation, AServerThatCannotStartOrNeverRegistersIsAnExecFailure)
{
    // The commands fail at different stages: a mapped drive without the file, a program that exits
    // without registering the class, and a drive letter without a mapping. The caller gets the
    // same result for the three.
    const struct {
        const char* what;
        std::string command;
    } cases[] = {
        {"missing program", "Z:\\nonexistent\\Server.exe"},
        {"program that ends at once", "\"Z:\\bin\\true\" -x"},
        {"no such drive", "Q:\\Server.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registerLocalServer(c.command);
        std::unique_ptr<ComProxy> proxy;
        EXPECT_EQ(createInstance(kClass, kAdder, proxy), hr::ServerExecFailure);
        EXPECT_FALSE(lastComError().empty());
    }
}

TEST(ComActivation, ARootTooDeepForASocketIsAClearError)
{
    zel::test::TempDir deep;
    // A Unix socket path holds 107 bytes and a terminator. The folder name with its slash takes 91
    // bytes, "/run/com/" 9 and the class id 38, so the path has 138 bytes even before the
    // temporary folder's own part.
    const std::string root = deep.path() + "/" + std::string(90, 'r');
    ASSERT_TRUE(makeHostFolders(root));
    const std::string previous = std::getenv("ZEL_SYSTEM_ROOT");
    ::setenv("ZEL_SYSTEM_ROOT", root.c_str(), 1);
    std::unique_ptr<ComProxy> proxy;
    const HResult result = createInstance(kClass, kAdder, proxy);
    // The text is copied straight after the call, and the old root is restored before the checks,
    // so a failed check cannot leave the long root behind.
    const std::string error = lastComError();
    ::setenv("ZEL_SYSTEM_ROOT", previous.c_str(), 1);
    EXPECT_EQ(result, hr::FilenameTooLong);
    EXPECT_NE(error.find("107 bytes"), std::string::npos) << error;
}

TEST(HResults, ExitStatusNeverReadsAsSuccessForAFailure)
{
    // The status is the low byte of the result, as 0x80070057 gives 0x57. Where a failure's low
    // byte is zero, as in 0x80070100, it becomes 1, because a shell would read 0 as success.
    const struct {
        HResult result;
        int status;
    } cases[] = {{hr::Ok, 0}, {hr::InvalidArg, 0x57}, {static_cast<HResult>(0x80070100), 1}, {hr::False, 1},
        {static_cast<HResult>(0xE000020B), 0x0B}};
    for (const auto& c : cases)
        EXPECT_EQ(exitStatusOf(c.result), c.status) << hresultLine(c.result);
    EXPECT_EQ(hresultLine(hr::InvalidArg), "HRESULT 0x80070057");
    // A small Win32 code is placed in the 0x8007 range, so 2 becomes 0x80070002. A code that
    // already has the top bit set passes unchanged, and 0 stays success.
    EXPECT_EQ(hresultFromWin32(2), static_cast<HResult>(0x80070002));
    EXPECT_EQ(hresultFromWin32(0xE000020B), static_cast<HResult>(0xE000020B));
    EXPECT_EQ(hresultFromWin32(0), 0);
}
