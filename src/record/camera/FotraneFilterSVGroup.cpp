/*
 * Runs each frame along two paths that meet in the focus filter: straight in as input 0, and
 * through blur, brightness, saturation and contrast as input 1. The group owns the filters and
 * acts as one target at the front and one output at the back, keeping no target list of its own.
 */
#include "FotraneFilterSVGroup.h"

#include "ColourAdjustFilter.h"
#include "GaussianBlurFilter.h"
#include "ImageProcessingQueue.h"
#include "SelectiveFocusFilter.h"

FotraneFilterSVGroup::FotraneFilterSVGroup()
    : blur_(std::make_unique<GaussianBlurFilter>()),
      brightness_(std::make_unique<ColourAdjustFilter>(ColourAdjustFilter::Brightness, 0.2)),
      saturation_(std::make_unique<ColourAdjustFilter>(ColourAdjustFilter::Saturation, 0.9)),
      contrast_(std::make_unique<ColourAdjustFilter>(ColourAdjustFilter::Contrast, 1.6)),
      focus_(std::make_unique<SelectiveFocusFilter>()) {
    blur_->addTarget(brightness_.get(), 0);
    brightness_->addTarget(saturation_.get(), 0);
    saturation_->addTarget(contrast_.get(), 0);
    // Input 1 takes the graded blur. A flat grey of 0.5 arrives there as about 0.82: 0.7 after
    // brightness, unchanged by saturation, then 0.2 x 1.6 + 0.5 after contrast.
    contrast_->addTarget(focus_.get(), 1);
}

FotraneFilterSVGroup::~FotraneFilterSVGroup() {
    // No frame may be on its way through the chain while it goes.
    ImageProcessingQueue::runSync([&] { focus_->removeAllTargets(); });
}

void FotraneFilterSVGroup::setInputSize(const QSize &size, int index) {
    (void)index;
    // Our filters size their output from each picture; only the group keeps the value.
    inputSize_ = size;
}

void FotraneFilterSVGroup::addTarget(ImageTarget *target, int index) { focus_->addTarget(target, index); }
void FotraneFilterSVGroup::removeTarget(ImageTarget *target) { focus_->removeTarget(target); }
void FotraneFilterSVGroup::removeAllTargets() { focus_->removeAllTargets(); }
std::vector<std::pair<ImageTarget *, int>> FotraneFilterSVGroup::targets() const { return focus_->targets(); }

void FotraneFilterSVGroup::setInputImage(const QImage &image, int index) {
    if (index != 0)
        return;
    blur_->setInputImage(image, 0);
    focus_->setInputImage(image, 0);
}

void FotraneFilterSVGroup::newFrameReadyAtTime(double time, int index) {
    if (index != 0)
        return;
    // Both paths get the same time, so the graded blur and the sharp frame belong to one instant.
    blur_->newFrameReadyAtTime(time, 0);
    focus_->newFrameReadyAtTime(time, 0);
}
