#pragma once
// ColourAdjustFilter: one of the pipeline's plain colour adjustments, on every pixel of input 0.
//   Brightness: c + amount (amount -1..1; 0 leaves the picture as it is).
//   Saturation: mix(luminance, c, amount) with luminance weights 0.2125, 0.7154, 0.0721
//               (0 grey, 1 unchanged, above 1 more vivid).
//   Contrast:   (c - 0.5) x amount + 0.5 (1 unchanged).
// Channels are 0..1 and clamped to that range.

#include "ImageFilter.h"

#include <atomic>

class ColourAdjustFilter : public ImageFilter {
public:
    enum Kind { Brightness, Saturation, Contrast };
    ColourAdjustFilter(Kind kind, double amount);
    Kind kind() const { return kind_; }
    double amount() const { return amount_.load(); }
    void setAmount(double amount) { amount_ = amount; }
    // The adjustment on one opaque pixel.
    QRgb adjust(QRgb pixel) const;

protected:
    QImage process(const QImage &frame) override;

private:
    const Kind kind_;
    std::atomic<double> amount_;
};
