#pragma once
// GaussianBlurFilter: blurs input 0 with a separable Gaussian of the given radius in pixels
// (sigma = radius; the kernel reaches out to ceil(2 x radius) pixels, edges repeat the border).
// The pipeline's default radius is 2.

#include "ImageFilter.h"

#include <atomic>

class GaussianBlurFilter : public ImageFilter {
public:
    static constexpr double kDefaultRadius = 2.0;
    explicit GaussianBlurFilter(double radius = kDefaultRadius);
    double blurRadiusInPixels() const { return radius_.load(); }
    void setBlurRadiusInPixels(double radius) { radius_ = radius; }

protected:
    QImage process(const QImage &frame) override;

private:
    std::atomic<double> radius_;
};
