#include "testsupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using zel::test::waitUntil;

TEST(WaitUntil, EndsOnTheEventAndLooksOnceMoreAtTheLimit)
{
    // Set by another thread: the wait sees it.
    std::atomic<bool> set{false};
    std::thread setter([&] { set = true; });
    EXPECT_TRUE(waitUntil([&] { return set.load(); }));
    setter.join();

    // A limit already passed: the condition decides on its last look, not the clock.
    int looks = 0;
    EXPECT_TRUE(waitUntil([&] { return ++looks == 2; }, std::chrono::milliseconds(0)));
    EXPECT_EQ(looks, 2);
    EXPECT_FALSE(waitUntil([] { return false; }, std::chrono::milliseconds(0)));

    // The idle step runs between looks, in place of the sleep.
    int idled = 0;
    EXPECT_TRUE(waitUntil([&] { return idled == 3; }, zel::test::kHangLimit, [&] { ++idled; }));
    EXPECT_EQ(idled, 3);
}
