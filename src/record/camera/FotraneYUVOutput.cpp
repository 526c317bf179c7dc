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
        if (input_.isNull() || w <= 0 || h <= 0)
            return;
        QImage rgb = input_.size() == imageSize_ ? input_ : input_.scaled(imageSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (rgb.format() != QImage::Format_RGB888)
            rgb = rgb.convertToFormat(QImage::Format_RGB888);
        input_ = QImage();   // drawn: the picture is released
        const size_t bytes = size_t(w) * h * 4;
        if (packed_.size() != bytes) {
            packed_.assign(bytes, 0);
            nv12_.assign(bytes, 0);
        }
        media::YuvConverter::rgbToYuv444Packed(rgb.constBits(), int(rgb.bytesPerLine()), 3, packed_.data(), w, h);
        media::YuvConverter::yuv444PackedToNV12(packed_.data(), nv12_.data(), 0, 1, 2, w, h);
        if (block_)
            block_(nv12_.data(), w, h);
    });
}
