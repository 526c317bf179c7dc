#include "ParseQueue.h"

#include "Dispatch.h"

#include <mutex>

namespace {
std::mutex g_parseMutex;
fnd::SerialQueue *g_queue = nullptr;   // guarded by g_parseMutex
bool g_stopped = false;                // guarded by g_parseMutex
}  // namespace

void ParseQueue::async(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(g_parseMutex);
    if (g_stopped)
        return;
    if (!g_queue)
        g_queue = new fnd::SerialQueue(QStringLiteral("parse"));
    g_queue->async(std::move(task));
}

void ParseQueue::waitUntilIdle() {
    fnd::SerialQueue *q = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_parseMutex);
        q = g_queue;
    }
    if (q)
        q->waitUntilIdle();
}

void ParseQueue::shutdown() {
    fnd::SerialQueue *q = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_parseMutex);
        g_stopped = true;
        q = g_queue;
        g_queue = nullptr;
    }
    // Runs what is queued, then joins; a parse that hands over more work now finds the queue shut.
    delete q;
}

bool ParseQueue::isShutDown() {
    std::lock_guard<std::mutex> lock(g_parseMutex);
    return g_stopped;
}
