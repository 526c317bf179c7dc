#pragma once
// FotraneYUVInput: a source that turns three-plane YUV 4:2:0 bytes (I420: Y, then U, then V, no
// row padding; media::YuvConverter::i420Size bytes a frame) into an RGB picture for its targets.
// Uploads given with updateDataFromBytes() and deliveries run on a worker of the input's own; at
// most one delivery is in flight and one requested meanwhile is dropped, not queued.

#include "ImageOutput.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <memory>

namespace fnd {
class SerialQueue;
}

class FotraneYUVInput : public ImageOutput {
public:
    FotraneYUVInput(const std::uint8_t *bytes, QSize size, int pixelFormat = 0);
    ~FotraneYUVInput() override;

    // Converts one frame of `uploadedImageSize` now; null bytes change nothing.
    void uploadBytes(const std::uint8_t *bytes);
    // Takes a copy of a frame of `size` and converts it on the worker.
    void updateDataFromBytes(const std::uint8_t *bytes, QSize size);
    // Hands the picture to the targets on the worker; false when a delivery is still running.
    bool processData();
    // Waits until the worker is idle.
    void waitUntilIdle();

    QSize outputImageSize() const { return uploadedImageSize_; }
    QSize frameSize() const { return frameSize_; }
    int pixelFormat() const { return pixelFormat_; }
    QImage picture() const;

private:
    QSize uploadedImageSize_;
    QSize frameSize_{0, 0};   // the size in use, 0 x 0 before the first upload
    int pixelFormat_;
    QImage picture_;
    std::atomic<bool> delivering_{false};
    std::unique_ptr<fnd::SerialQueue> worker_;   // last: goes first, finishing its tasks
};
