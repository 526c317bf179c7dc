/*
 * Sends its one picture on request, with NaN as the time; a null picture sends nothing.
 */
#include "StillImageSource.h"

#include <cmath>

StillImageSource::StillImageSource(const QImage &image, bool smoothlyScaled) : image_(image), smooth_(smoothlyScaled) {}

void StillImageSource::processImage() {
    if (!image_.isNull())
        deliverFrame(image_, std::nan(""));
}
