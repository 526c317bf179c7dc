/*
 * Applies a gamma table that setGamma refills on the processing queue, so no frame there meets it
 * half-written.
 */
#include "XJNormalFilter.h"

#include "ImageProcessingQueue.h"

#include <cmath>

XJNormalFilter::XJNormalFilter() { setGamma(0.8); }

void XJNormalFilter::setGamma(double gamma) {
    ImageProcessingQueue::runSync([&] {
        gamma_ = gamma;
        for (int i = 0; i < 256; ++i) {
            // With gamma 0.8, 128 becomes 147, while 0 and 255 stay put.
            const auto v = std::uint8_t(std::lround(std::pow(i / 255.0, gamma) * 255.0));
            curves_[0][size_t(i)] = curves_[1][size_t(i)] = curves_[2][size_t(i)] = v;
        }
    });
}

QImage XJNormalFilter::process(const QImage &frame) { return applyCurves(frame, curves_); }
