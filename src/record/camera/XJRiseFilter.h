#pragma once
// XJRiseFilter: a golden, glowing light, with a fine paper grain. Textures: input 1 the grain ("blackboard1024"), input 2 the blend map
// ("overlayMap"), input 3 the curves ("riseMap"). Per pixel: value := curves[blend[grain][value]].

#include "XJLookFilter.h"

class XJRiseFilter : public XJLookFilter {
protected:
    QImage process(const QImage &frame) override;
    void compile() override;

private:
    Table3 table_ = combine(identityCurves(), {});
};
