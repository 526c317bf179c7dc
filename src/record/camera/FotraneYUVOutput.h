#pragma once
// FotraneYUVOutput: a target that reads each picture it receives back as NV12 bytes (BT.601
// video range) and hands them to its data-available block with the width and height. The
// picture is scaled to `imageSize` first when it has another size.

#include "ImageTarget.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <vector>

class FotraneYUVOutput : public ImageTarget {
public:
    using DataAvailable = std::function<void(const std::uint8_t *nv12, int width, int height)>;

    explicit FotraneYUVOutput(DataAvailable block);
    QSize imageSize() const { return imageSize_; }
    void setImageSize(QSize size) { imageSize_ = QSize(size.width() & ~1, size.height() & ~1); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Called at every new frame before the read-back.
    void setNewFrameAvailableBlock(std::function<void()> block) { newFrame_ = std::move(block); }

    // Input 0 only; the input size is ignored.
    void setInputImage(const QImage &image, int index) override;
    void newFrameReadyAtTime(double time, int index) override;
    void processData();

private:
    DataAvailable block_;
    std::function<void()> newFrame_;
    QSize imageSize_;
    bool enabled_ = true;
    QImage input_;
    std::vector<std::uint8_t> nv12_;   // the NV12 read-back, allocated on first use
};
