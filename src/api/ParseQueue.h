#pragma once
// The one serial queue that parses every server reply of the process: at most one parse runs at a
// time, never on the main thread. Made on first use; shutdown() at quit runs what is queued,
// joins the thread and drops whatever is handed over afterwards, so no parse runs while the
// process tears its statics down.

#include <functional>

class ParseQueue {
public:
    ParseQueue() = delete;
    static void async(std::function<void()> task);
    // Tests and benchmarks: returns when every parse queued so far has run.
    static void waitUntilIdle();
    // At quit (main thread): finishes the queued parses and joins the thread. Later tasks are
    // dropped. Safe to call more than once.
    static void shutdown();
    static bool isShutDown();
};
