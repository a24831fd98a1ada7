#include "oslayer/LocalSockets.h"
#include "oslayer/TcpSockets.h"
#include "oslayer/Power.h"
#include "oslayer/SystemRoot.h"

#include <gtest/gtest.h>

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
