// The select loop wakes for work posted from other threads instead of sleeping out its wait.
#include "IOHandlerManager.h"
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(SelectLoop, APostFromAnotherThreadWakesAWaitingPulse) {
    IOHandlerManager::Initialize();
    // A wait far longer than any run: returning early can only mean the post woke it.
    const int32_t longWaitMs = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           sv::test::waitDuration(60)).count());
    std::thread::id ranOn;
    std::atomic<bool> posting{false};
    std::thread poster([&] {
        while (!posting) // the loop thread is at (or right before) its wait
            std::this_thread::yield();
        IOHandlerManager::Post([&] { ranOn = std::this_thread::get_id(); });
    });
    auto start = std::chrono::steady_clock::now();
    posting = true;
    while (ranOn == std::thread::id() && std::chrono::steady_clock::now() - start < sv::test::waitDuration(60))
        ASSERT_TRUE(IOHandlerManager::Pulse(longWaitMs));
    poster.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_LT(std::chrono::steady_clock::now() - start, sv::test::waitDuration(60));

    // Wake alone ends the wait.
    std::thread waker([] { IOHandlerManager::Wake(); IOHandlerManager::Wake(); });
    waker.join();
    ASSERT_TRUE(IOHandlerManager::Pulse(longWaitMs));
    // Posts run in order; tasks posted by a task run on the next pass.
    std::vector<int> order;
    IOHandlerManager::Post([&] {
        order.push_back(1);
        IOHandlerManager::Post([&] { order.push_back(3); });
    });
    IOHandlerManager::Post([&] { order.push_back(2); });
    ASSERT_TRUE(IOHandlerManager::Pulse(longWaitMs));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_TRUE(IOHandlerManager::Pulse(longWaitMs));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    IOHandlerManager::Shutdown();
}
