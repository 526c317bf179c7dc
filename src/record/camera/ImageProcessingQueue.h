#pragma once
// ImageProcessingQueue: the picture pipeline's one processing queue. Frames travel through the
// filters on the camera's capture thread while holding it; changes to the chain made from
// other threads (targets added or removed, a look switched, a writer's marks) take it too, so
// a frame never meets a half-changed chain. It is re-entrant: work already on the queue runs
// at once.

#include <functional>
#include <mutex>

class ImageProcessingQueue {
public:
    static std::recursive_mutex &mutex();
    // Runs `work` on the queue and waits for it.
    static void runSync(const std::function<void()> &work);
};
