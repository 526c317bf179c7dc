#pragma once
// StillImageSource: a still picture (a look's texture, the watermark) as a pipeline source.
// processImage() hands it once to the targets; they keep it on the input they were attached at.

#include "ImageOutput.h"

#include <QImage>

class StillImageSource : public ImageOutput {
public:
    // `smoothlyScaled`: a target of another size scales it with filtering (else nearest).
    explicit StillImageSource(const QImage &image, bool smoothlyScaled = false);
    void processImage();
    QImage image() const { return image_; }
    bool smoothlyScaled() const { return smooth_; }

private:
    QImage image_;
    bool smooth_;
};
