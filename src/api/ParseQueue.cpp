#include "ParseQueue.h"

#include "Dispatch.h"

fnd::SerialQueue &ParseQueue::queue() {
    // Never destroyed: replies may still be queued while the process exits.
    static fnd::SerialQueue *q = new fnd::SerialQueue(QStringLiteral("parse"));
    return *q;
}

void ParseQueue::async(std::function<void()> task) { queue().async(std::move(task)); }

void ParseQueue::waitUntilIdle() { queue().waitUntilIdle(); }
