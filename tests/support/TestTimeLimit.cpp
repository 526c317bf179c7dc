/*
 * Ends the process with exit code 124 when a test outlives its limit. The listener calls set a
 * deadline and arm or disarm it, while a thread of the object's own sleeps until that deadline;
 * the mutex guards what the two sides share.
 */
#include "TestTimeLimit.h"

#include <cstdio>
#include <cstdlib>

namespace sv::test {

// The thread starts inside the initialiser list, which works because watcher_ is declared last:
// everything watch() touches is already constructed.
TestTimeLimit::TestTimeLimit(std::chrono::seconds limit) : limit_(limit), watcher_([this] { watch(); }) {}

TestTimeLimit::~TestTimeLimit() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

TestTimeLimit *TestTimeLimit::fromEnvironment() {
    const char *text = std::getenv("SV_TEST_TIME_LIMIT");
    if (!text || !*text)
        return nullptr;
    char *end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    // Anything after the digits refuses the value: "60s" gives no limit at all, not 60 seconds.
    if (*end != '\0' || seconds <= 0)
        return nullptr;
    return new TestTimeLimit(std::chrono::seconds(seconds));
}

void TestTimeLimit::OnTestStart(const ::testing::TestInfo &info) {
    {
        std::lock_guard lock(mutex_);
        running_ = std::string(info.test_suite_name()) + "." + info.name();
        deadline_ = std::chrono::steady_clock::now() + limit_;
        armed_ = true;
    }
    wake_.notify_all();
}

void TestTimeLimit::OnTestEnd(const ::testing::TestInfo &) {
    std::lock_guard lock(mutex_);
    // No wake-up is needed: the watcher sleeps on to the old deadline, finds nothing armed and
    // goes back to waiting.
    armed_ = false;
}

void TestTimeLimit::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            wake_.wait(lock);
            continue;
        }
        // A copy, to tell whether the deadline moved during the sleep. With a 60 s limit, a test
        // started at 0 s and followed by another at 10 s moves it from 60 to 70; the watcher then
        // goes round again instead of ending the second test early.
        const auto deadline = deadline_;
        if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ && deadline_ == deadline
            && std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "\ntime limit: %s ran past %lld s and was stopped\n", running_.c_str(),
                         static_cast<long long>(limit_.count()));
            std::fflush(nullptr);
            // The test is stuck: nothing it holds can be trusted to unwind, so leave at once.
            std::_Exit(124);
        }
    }
}

}  // namespace sv::test
