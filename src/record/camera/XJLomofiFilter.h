#pragma once
// XJLomofiFilter: strong contrast and deep colour with dark corners. Textures: input 1 the curves ("lomoMap"), input 2 the vignette map
// ("vignetteMap"). Per pixel: value := vignette[distance from the centre][curves[value]].

#include "XJLookFilter.h"

class XJLomofiFilter : public XJLookFilter {
protected:
    QImage process(const QImage &frame) override;
    void compile() override;

private:
    Table3 table_ = combine(identityCurves(), {});
};
