/*
 * Stores the picture of each input and starts work only when input 0 announces a frame; a null
 * result from process() reaches no target.
 */
#include "ImageFilter.h"

// There is at least one input even for a count of 0, because newFrameReadyAtTime() reads
// inputs_[0] unchecked.
ImageFilter::ImageFilter(int inputCount) : inputs_(size_t(std::max(1, inputCount))) {}

void ImageFilter::setInputImage(const QImage &image, int index) {
    if (index < 0 || index >= int(inputs_.size()))
        return;
    inputs_[size_t(index)] = image;
    if (index > 0)
        inputChanged(index);
}

void ImageFilter::newFrameReadyAtTime(double time, int index) {
    if (index != 0 || inputs_[0].isNull())
        return;
    const QImage out = process(inputs_[0]);
    if (!out.isNull())
        deliverFrame(out, time);
}

QImage ImageFilter::inputImage(int index) const {
    return index >= 0 && index < int(inputs_.size()) ? inputs_[size_t(index)] : QImage();
}
