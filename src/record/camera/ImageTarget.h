#pragma once
// ImageTarget: what a picture source hands its frames to. A source first sets the picture at
// the input index the target was attached at, then says a new frame is ready at that index
// (with the frame's capture time in seconds, NaN for a still picture). All of it runs under
// the processing queue (ImageProcessingQueue).

class QImage;

class ImageTarget {
public:
    virtual ~ImageTarget() = default;
    virtual void setInputImage(const QImage &image, int index) = 0;
    virtual void newFrameReadyAtTime(double time, int index) = 0;
};
