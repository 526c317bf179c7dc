#pragma once
// FotraneOverlayFilter: lays the picture on input 1 (the watermark, premultiplied alpha,
// stretched smoothly over the frame) on the frame on input 0:
// rgb = base.rgb x (1 - over.a) + over.rgb x base.a, alpha 1. Camera frames are opaque.

#include "ImageFilter.h"

#include <vector>

class FotraneOverlayFilter : public ImageFilter {
public:
    FotraneOverlayFilter();

    // The formula on one premultiplied pixel, for any base alpha (0..255 a channel).
    static QRgb blend(QRgb base, QRgb over);

protected:
    QImage process(const QImage &frame) override;
    void inputChanged(int index) override;

private:
    QImage overlay_;   // input 1 at the last frame's size, premultiplied
};
