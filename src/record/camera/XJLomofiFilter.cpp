/*
 * Bakes curves and vignette into one table whose row, per pixel, is the radius.
 */
#include "XJLomofiFilter.h"

void XJLomofiFilter::compile() {
    Curves curves = identityCurves();
    readCurves(inputImage(1), &curves);
    table_ = combine(curves, readTable(inputImage(2)));
}

QImage XJLomofiFilter::process(const QImage &frame) { return applyTable3(frame, table_, radiusPlane(frame.size())); }
