#pragma once
// FotraneWatermarkFilter: draws its whole input, scaled, into the rectangle `position` of the
// output (normalised x, y, width, height; default the whole picture, y from the bottom as in
// device coordinates); the rest of the output is transparent black.

#include "ImageFilter.h"

#include <QRectF>

#include <mutex>

class FotraneWatermarkFilter : public ImageFilter {
public:
    FotraneWatermarkFilter();
    QRectF position() const;
    void setPosition(const QRectF &position);
    // The output rectangle in pixels for a picture of `size` (top-left origin).
    static QRect pixelRect(const QRectF &position, QSize size);

protected:
    QImage process(const QImage &frame) override;

private:
    mutable std::mutex mutex_;
    QRectF position_{0, 0, 1, 1};
};
