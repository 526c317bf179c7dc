#pragma once
// ImageFilter: a source and target with numbered inputs. A frame arriving at input 0 is
// processed with the pictures last received on the other inputs (textures, a watermark) and the
// result goes to the filter's targets with the frame's time. Pictures on inputs above 0 are
// kept; inputChanged() lets a filter prepare what it derives from them. The plain filter passes
// its input 0 through.

#include "ImageOutput.h"
#include "ImageTarget.h"

#include <QImage>

#include <vector>

class ImageFilter : public ImageOutput, public ImageTarget {
public:
    explicit ImageFilter(int inputCount = 1);
    void setInputImage(const QImage &image, int index) override;
    void newFrameReadyAtTime(double time, int index) override;
    int inputCount() const { return int(inputs_.size()); }
    QImage inputImage(int index) const;

protected:
    // The picture for input 0 `frame` (RGB888, possibly shared: copy before writing).
    virtual QImage process(const QImage &frame) { return frame; }
    virtual void inputChanged(int index) {}

private:
    std::vector<QImage> inputs_;
};
