#pragma once
// XJInkwellFilter: black and white. Texture: input 1 the tone curve ("inkwellMap", 256 x 1) over
// the pixel's brightness; all three channels get the result.

#include "XJLookFilter.h"

class XJInkwellFilter : public XJLookFilter {
protected:
    QImage process(const QImage &frame) override;
    void compile() override;

private:
    Curve tone_ = identityCurves()[0];
};
