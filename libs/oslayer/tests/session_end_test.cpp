/*
 * Raises SIGTERM and SIGINT in the test process and expects them as a count behind a pollable
 * handle.
 */
#include "oslayer/SessionEnd.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

TEST(SessionEnd, TerminateRequestsWakeTheHandleInsteadOfEndingTheProcess)
{
    const int handle = zel::os::sessionEndWaitHandle();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(zel::os::sessionEndWaitHandle(), handle); // installed once
    EXPECT_EQ(zel::os::takeSessionEndRequests(), 0);

    ::raise(SIGTERM);
    ::raise(SIGINT);
    pollfd waiting{handle, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10000), 1);
    // Both raises are counted, and taking the count also makes the handle unreadable again.
    EXPECT_EQ(zel::os::takeSessionEndRequests(), 2);
    waiting.revents = 0;
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "quiet again once taken";
}
