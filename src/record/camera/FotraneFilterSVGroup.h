#pragma once
// FotraneFilterSVGroup: a dreamy soft-focus look offered to the camera chain. A frame goes to a
// Gaussian blur and, as the sharp picture, to a selective-focus filter; the blurred picture is
// brightened (0.2), desaturated a little (0.9) and given contrast (1.6) and comes back as the
// focus filter's second picture, whose output is the group's output:
// 0.2 x graded blur + 0.8 x sharp frame.
//
// The blur keeps the pipeline's default radius; blurRadiusInPixels (5 after creation) is only
// a value kept by the group.

#include "ImageOutput.h"
#include "ImageTarget.h"

#include <QSize>

#include <memory>

class ColourAdjustFilter;
class GaussianBlurFilter;
class ImageFilter;
class SelectiveFocusFilter;

class FotraneFilterSVGroup : public ImageOutput, public ImageTarget {
public:
    FotraneFilterSVGroup();
    ~FotraneFilterSVGroup() override;

    double blurRadiusInPixels() const { return blurRadius_; }
    void setBlurRadiusInPixels(double radius) { blurRadius_ = radius; }
    // The size of the pictures to come: told to the group's filters, then kept as the group's.
    void setInputSize(const QSize &size, int index);
    QSize inputSize() const { return inputSize_; }

    GaussianBlurFilter *blurFilter() const { return blur_.get(); }
    ColourAdjustFilter *brightnessFilter() const { return brightness_.get(); }
    ColourAdjustFilter *saturationFilter() const { return saturation_.get(); }
    ColourAdjustFilter *contrastFilter() const { return contrast_.get(); }
    SelectiveFocusFilter *selectiveFocusFilter() const { return focus_.get(); }

    // Targets belong to the terminal (selective-focus) filter.
    void addTarget(ImageTarget *target, int index = 0) override;
    void removeTarget(ImageTarget *target) override;
    void removeAllTargets() override;
    std::vector<std::pair<ImageTarget *, int>> targets() const override;
    // Frames enter at the blur first, then at the focus filter's sharp input: the graded blur
    // of a frame is in place when the frame itself arrives there.
    void setInputImage(const QImage &image, int index) override;
    void newFrameReadyAtTime(double time, int index) override;

private:
    std::unique_ptr<GaussianBlurFilter> blur_;
    std::unique_ptr<ColourAdjustFilter> brightness_, saturation_, contrast_;
    std::unique_ptr<SelectiveFocusFilter> focus_;
    double blurRadius_ = 5;
    QSize inputSize_;
};
