/*
 * Keeps the target list and sends frames through it, both under the processing queue's recursive
 * lock, so a target may change the list from within a delivery.
 */
#include "ImageOutput.h"

#include "ImageProcessingQueue.h"
#include "ImageTarget.h"

#include <algorithm>

void ImageOutput::addTarget(ImageTarget *target, int index) {
    if (!target)
        return;
    ImageProcessingQueue::runSync([&] {
        // A target has one entry at most: adding it again moves it to the end with the new index.
        removeTarget(target);
        targets_.emplace_back(target, index);
    });
}

void ImageOutput::removeTarget(ImageTarget *target) {
    ImageProcessingQueue::runSync([&] {
        targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [&](auto &t) { return t.first == target; }),
                       targets_.end());
    });
}

void ImageOutput::removeAllTargets() {
    ImageProcessingQueue::runSync([&] { targets_.clear(); });
}

std::vector<std::pair<ImageTarget *, int>> ImageOutput::targets() const {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    return targets_;
}

void ImageOutput::deliverFrame(const QImage &image, double time) {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    const auto targets = targets_;   // a target may change the list while it runs
    // All pictures are set before the first target runs, so no target starts while a later one
    // still holds its previous picture.
    for (const auto &[target, index] : targets)
        target->setInputImage(image, index);
    for (const auto &[target, index] : targets)
        target->newFrameReadyAtTime(time, index);
}
