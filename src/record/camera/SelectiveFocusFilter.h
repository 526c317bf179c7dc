#pragma once
// SelectiveFocusFilter: a soft focus of two pictures of one frame: the sharp picture on input 0
// and the blurred, graded one on input 1 (stretched to the frame when its size differs):
// result = 0.2 x blurred + 0.8 x sharp on every channel.

#include "ImageFilter.h"

class SelectiveFocusFilter : public ImageFilter {
public:
    SelectiveFocusFilter();

protected:
    QImage process(const QImage &frame) override;
};
