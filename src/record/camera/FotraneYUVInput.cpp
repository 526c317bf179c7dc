/*
 * Turns raw I420 bytes into an RGB picture and sends it into the filter chain. The constructor
 * converts on the caller's thread; later updates and deliveries are queued on worker_ in order, so
 * an accepted processData after an update delivers the new picture. picture_ is replaced on the
 * processing queue and read under its mutex.
 */
#include "FotraneYUVInput.h"

#include "Dispatch.h"
#include "ImageProcessingQueue.h"
#include "YuvConverter.h"

#include <cmath>
#include <cstring>
#include <vector>

FotraneYUVInput::FotraneYUVInput(const std::uint8_t *bytes, QSize size, int pixelFormat)
    : uploadedImageSize_(size), pixelFormat_(pixelFormat), worker_(std::make_unique<fnd::SerialQueue>("yuv input")) {
    uploadBytes(bytes);
}

// The worker goes first, while the members its jobs reach through `this` still exist.
FotraneYUVInput::~FotraneYUVInput() { worker_.reset(); }

void FotraneYUVInput::uploadBytes(const std::uint8_t *bytes) {
    if (!bytes)
        return;
    ImageProcessingQueue::runSync([&] {
        if (uploadedImageSize_ != frameSize_)
            frameSize_ = uploadedImageSize_;
        const int w = frameSize_.width(), h = frameSize_.height();
        if (w <= 0 || h <= 0)
            return;
        QImage picture(w, h, QImage::Format_RGB888);
        // RGB888 rows are padded to four bytes: width 640 needs 1920 and is written directly,
        // while width 638 needs 1914 in a row of 1916 and goes through a packed buffer.
        if (picture.bytesPerLine() == w * 3) {
            media::YuvConverter::i420ToRgb(bytes, picture.bits(), w, h);
        } else {
            std::vector<std::uint8_t> rgb(size_t(w) * h * 3);
            media::YuvConverter::i420ToRgb(bytes, rgb.data(), w, h);
            for (int y = 0; y < h; ++y)
                std::memcpy(picture.scanLine(y), rgb.data() + size_t(y) * w * 3, size_t(w) * 3);
        }
        picture_ = picture;
    });
}

void FotraneYUVInput::updateDataFromBytes(const std::uint8_t *bytes, QSize size) {
    if (!bytes || size.width() <= 0 || size.height() <= 0)
        return;
    // The job runs later, so the bytes are copied before returning and the caller can reuse its
    // buffer.
    auto copy = std::make_shared<std::vector<std::uint8_t>>(bytes, bytes + media::YuvConverter::i420Size(size.width(), size.height()));
    ImageProcessingQueue::runSync([&] { uploadedImageSize_ = size; });
    worker_->async([this, copy] { uploadBytes(copy->data()); });   // the worker goes before `this`
}

bool FotraneYUVInput::processData() {
    bool expected = false;
    // One delivery at a time: while one is queued or running, a further call returns false and
    // queues nothing.
    if (!delivering_.compare_exchange_strong(expected, true))
        return false;
    worker_->async([this] {
        QImage picture;
        {
            std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
            picture = picture_;
        }
        // Delivered after the lock is released. The time is NaN, and FotraneSVMovieWriter drops
        // frames with such a time.
        if (!picture.isNull())
            deliverFrame(picture, std::nan(""));
        delivering_ = false;
    });
    return true;
}

void FotraneYUVInput::waitUntilIdle() { worker_->waitUntilIdle(); }

QImage FotraneYUVInput::picture() const {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    return picture_;
}
