/*
 * Mixes the two inputs byte by byte in whole numbers, passing the frame through while input 1 is
 * empty.
 */
#include "SelectiveFocusFilter.h"

SelectiveFocusFilter::SelectiveFocusFilter() : ImageFilter(2) {}

QImage SelectiveFocusFilter::process(const QImage &frame) {
    QImage blurred = inputImage(1);
    if (blurred.isNull())
        return frame;   // the blurred picture has not come yet: the frame as it is
    QImage out = frame.convertToFormat(QImage::Format_RGB888);
    if (blurred.size() != out.size())
        blurred = blurred.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred = blurred.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        // Asking for a writable line detaches shared pixels, so the input picture stays unchanged.
        uchar *p = out.scanLine(y);
        const uchar *b = blurred.constScanLine(y);
        // The 5 rounds to nearest: blurred 200 and sharp 100 give (400 + 800 + 5) / 10 = 120.
        for (int i = 0; i < out.width() * 3; ++i)
            p[i] = uchar((b[i] * 2 + p[i] * 8 + 5) / 10);
    }
    return out;
}
