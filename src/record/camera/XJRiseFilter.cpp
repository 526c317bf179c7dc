/*
 * Bakes blend map and curves into one table, with the grain picking each pixel's row.
 */
#include "XJRiseFilter.h"

void XJRiseFilter::compile() {
    Curves curves = identityCurves();
    readCurves(inputImage(3), &curves);
    table_ = combineBlendThenCurves(readTable(inputImage(2)), curves);
}

QImage XJRiseFilter::process(const QImage &frame) { return applyTable3(frame, table_, grainPlane(1, frame.size())); }
