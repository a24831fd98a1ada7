#include "oslayer/LocalSockets.h"
#include "oslayer/TcpSockets.h"
#include "oslayer/Power.h"
#include "oslayer/SystemRoot.h"
#include "testsupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <vector>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace zel::os;

TEST(Power, ContinuousFlagsLastOneTimeFlagsDoNot)
{
    std::thread([] {
        EXPECT_EQ(threadExecutionState(), ES_CONTINUOUS);
        EXPECT_EQ(setThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED), ES_CONTINUOUS);
        EXPECT_EQ(setThreadExecutionState(ES_SYSTEM_REQUIRED), ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
        EXPECT_EQ(threadExecutionState(), ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    }).join();
    // Another thread keeps its own state.
    std::thread([] { EXPECT_EQ(threadExecutionState(), ES_CONTINUOUS); }).join();
}

TEST(LocalSockets, PrivateRuntimeFolderIsUsed)
{
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(localSocketPath("Orvane_Singleton_0"), runtime + "/Orvane_Singleton_0");
}

TEST(LocalSockets, OpenOrMissingRuntimeFolderFallsBackToOwnerOnlyRun)
{
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::chmod(runtime.c_str(), 0777);
    const std::string run = systemRoot() + "/run";
    EXPECT_EQ(localSocketFolder(), run);
    struct stat info {};
    ASSERT_EQ(::stat(run.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(localSocketFolder(), run);
}

// A loopback connection: what one end sends the other reads, and a send shutdown is the end of the
// stream for the peer while the peer can still answer.
TEST(TcpSockets, ALoopbackConnectionCarriesBytesAndAHalfClose)
{
    using namespace zel::os;
    int error = 0;
    const SocketHandle listener = createTcpSocket(error);
    ASSERT_NE(listener, invalidSocket);
    ASSERT_EQ(bindLoopback(listener, 0), 0);
    ASSERT_EQ(listenSocket(listener, 1), 0);
    const SocketHandle client = createTcpSocket(error);
    ASSERT_EQ(connectLoopback(client, socketLocalPort(listener)), 0);
    const SocketHandle server = acceptSocket(listener, error);
    ASSERT_NE(server, invalidSocket) << error;

    ASSERT_EQ(sendSocket(client, "ping", 4, error), 4);
    ASSERT_EQ(shutdownSocketSend(client), 0);
    std::string read;
    char buffer[16];
    for (long got; (got = receiveSocket(server, buffer, sizeof buffer, error)) > 0;)
        read.append(buffer, static_cast<std::size_t>(got));
    EXPECT_EQ(read, "ping");
    EXPECT_EQ(error, 0);
    ASSERT_EQ(sendSocket(server, "pong", 4, error), 4);
    EXPECT_EQ(receiveSocket(client, buffer, sizeof buffer, error), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");

    int unused = 0;
    const SocketHandle closedPort = createTcpSocket(unused);
    const std::uint16_t port = socketLocalPort(listener);
    closeSocket(listener);
    EXPECT_NE(connectLoopback(closedPort, port), 0);
    for (SocketHandle handle : {client, server, closedPort})
        closeSocket(handle);
}

namespace {
void ignoreSignal(int) { }
}

// A signal handled without restarting calls interrupts a connection still being made: the call
// waits for the connection instead of failing (a fuzzer's timer did this to the harness's connect).
TEST(TcpSockets, AConnectionMadeWhileSignalsArriveSucceeds)
{
    using namespace zel::os;
    struct sigaction action {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    int error = 0;
    const SocketHandle listener = createTcpSocket(error);
    ASSERT_EQ(bindLoopback(listener, 0), 0);
    ASSERT_EQ(listenSocket(listener, 0), 0);
    const std::uint16_t port = socketLocalPort(listener);
    // A connection nobody accepts fills the listener's queue, so the next connection has to wait.
    std::vector<SocketHandle> queued{createTcpSocket(error)};
    ASSERT_EQ(connectLoopback(queued.back(), port), 0);

    const SocketHandle waiting = createTcpSocket(error);
    std::atomic<bool> ended{false};
    int result = -1;
    std::thread connecting([&] {
        result = connectLoopback(waiting, port);
        ended = true;
    });
    // Signals for a while first, then room in the queue, signals still coming until the call ends.
    const pthread_t thread = connecting.native_handle();
    auto signalled = [&] {
        pthread_kill(thread, SIGUSR1);
        return ended.load();
    };
    zel::test::waitUntil(signalled, std::chrono::milliseconds(300));
    std::vector<SocketHandle> accepted;
    for (std::size_t i = 0; i < queued.size(); ++i)
        accepted.push_back(acceptSocket(listener, error));
    EXPECT_TRUE(zel::test::waitUntil(signalled));
    connecting.join();
    EXPECT_EQ(result, 0);
    accepted.push_back(acceptSocket(listener, error));
    EXPECT_NE(accepted.back(), invalidSocket);

    sigaction(SIGUSR1, &previous, nullptr);
    for (SocketHandle handle : queued)
        closeSocket(handle);
    for (SocketHandle handle : accepted)
        closeSocket(handle);
    closeSocket(waiting);
    closeSocket(listener);
}
