// The task counter belongs to the process: this runs in a process of its own, where nothing else
// has built an envelope yet.
#include "ploom/PloomMessage.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST(PloomTaskCounter, StartsAtOneAndWrapsToZeroAtThe65536th)
{
    EXPECT_EQ(ploom::createPloomMessage().header().task_id(), 1u);
    // From several threads at once the ids stay distinct.
    std::vector<std::set<std::uint64_t>> seen(4);
    std::vector<std::thread> threads;
    for (auto& ids : seen)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 16383; ++i)
                ids.insert(ploom::createPloomMessage().header().task_id());
        });
    for (auto& thread : threads)
        thread.join();
    std::set<std::uint64_t> all;
    for (const auto& ids : seen)
        all.insert(ids.begin(), ids.end());
    EXPECT_EQ(all.size(), 4u * 16383u);
    EXPECT_EQ(*all.rbegin(), 65533u); // 2 .. 65533
    EXPECT_EQ(ploom::createPloomMessage().header().task_id(), 65534u);
    EXPECT_EQ(ploom::createPloomMessage().header().task_id(), 65535u);
    const auto wrapped = ploom::createPloomMessage();
    EXPECT_EQ(wrapped.header().task_id(), 0u);
    EXPECT_EQ(wrapped.header().ByteSizeLong(), 4u); // the task id is absent on the wire
    EXPECT_EQ(ploom::createPloomMessage().header().task_id(), 1u);
}
