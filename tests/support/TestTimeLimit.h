#pragma once
// Ends the test binary, naming the test, when one test runs past its time limit. ctest bounds each
// test process on its own; this bounds a test inside a process that runs many (the thread-checker
// and repeat runs), so a hang fails in minutes with the test's name instead of at CI's wall.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace sv::test {

class TestTimeLimit : public ::testing::EmptyTestEventListener {
public:
    explicit TestTimeLimit(std::chrono::seconds limit);
    ~TestTimeLimit() override;

    // The limit from SV_TEST_TIME_LIMIT (seconds), or nullptr when unset or not a positive number.
    static TestTimeLimit *fromEnvironment();

    void OnTestStart(const ::testing::TestInfo &info) override;
    void OnTestEnd(const ::testing::TestInfo &info) override;

private:
    void watch();

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string running_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace sv::test
