/*
 * One process-wide recursive mutex serves as the queue; work runs on the calling thread.
 */
#include "ImageProcessingQueue.h"

std::recursive_mutex &ImageProcessingQueue::mutex() {
    static std::recursive_mutex queue;
    return queue;
}

void ImageProcessingQueue::runSync(const std::function<void()> &work) {
    std::lock_guard<std::recursive_mutex> lock(mutex());
    work();
}
