#pragma once
// ImageOutput: a picture source with targets, each attached at a numbered input of its own.
// A frame goes to every target in the order they were added. Targets are not owned: whoever
// attaches one removes it before it goes.

#include <QImage>

#include <utility>
#include <vector>

class ImageTarget;

class ImageOutput {
public:
    virtual ~ImageOutput() = default;
    virtual void addTarget(ImageTarget *target, int index = 0);
    virtual void removeTarget(ImageTarget *target);
    virtual void removeAllTargets();
    virtual std::vector<std::pair<ImageTarget *, int>> targets() const;

protected:
    // Hands `image` to every target at its input, then tells each that the frame is ready.
    void deliverFrame(const QImage &image, double time);

private:
    std::vector<std::pair<ImageTarget *, int>> targets_;
};
