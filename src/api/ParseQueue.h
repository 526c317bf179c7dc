#pragma once
// The one serial queue that parses every server reply of the process: at most one parse runs at a
// time, never on the main thread. Made on first use and kept for the life of the process.

#include <functional>

namespace fnd {
class SerialQueue;
}

class ParseQueue {
public:
    ParseQueue() = delete;
    static fnd::SerialQueue &queue();
    static void async(std::function<void()> task);
    // Tests and benchmarks: returns when every parse queued so far has run.
    static void waitUntilIdle();
};
