/*
 * Holds the last picture set on input 0 until the new-frame call, then fits it to the wanted size
 * and reads it back into one reused NV12 buffer. The block gets a pointer into that buffer, which
 * the next read-back overwrites.
 */
#include "FotraneYUVOutput.h"

#include "ImageProcessingQueue.h"
#include "YuvConverter.h"

FotraneYUVOutput::FotraneYUVOutput(DataAvailable block) : block_(std::move(block)) {}

void FotraneYUVOutput::setInputImage(const QImage &image, int index) {
    if (index == 0)
        input_ = image;
}

void FotraneYUVOutput::newFrameReadyAtTime(double, int index) {
    if (index != 0 || !enabled_)
        return;
    if (newFrame_)
        newFrame_();
    processData();
}

void FotraneYUVOutput::processData() {
    ImageProcessingQueue::runSync([&] {
        const int w = imageSize_.width(), h = imageSize_.height();
        // A size never set is -1 x -1 in Qt, so no read-back happens until setImageSize() gives a
        // positive one.
        if (input_.isNull() || w <= 0 || h <= 0)
            return;
        QImage rgb = input_.size() == imageSize_ ? input_ : input_.scaled(imageSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (rgb.format() != QImage::Format_RGB888)
            rgb = rgb.convertToFormat(QImage::Format_RGB888);
        input_ = QImage();   // drawn: the picture is released
        // Readers take w * h * 3 / 2 bytes, rounded up for an odd size.
        const size_t bytes = (size_t(w) * size_t(h) * 3 + 1) / 2;
        // A 480 x 480 picture needs 345600 bytes; the buffer is made anew only when that number
        // changes.
        if (nv12_.size() != bytes)
            nv12_.assign(bytes, 0);
        media::YuvConverter::rgbToNV12(rgb.constBits(), int(rgb.bytesPerLine()), 3, nv12_.data(), w, h);
        if (block_)
            block_(nv12_.data(), w, h);
    });
}
