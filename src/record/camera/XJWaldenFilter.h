#pragma once
// XJWaldenFilter: a pale, cool-shadowed film with light, yellowed highlights and soft corners. Textures: input 1 the curves ("waldenMap"), input 2 the vignette map
// ("vignetteMap"). Per pixel: value := vignette[distance from the centre][curves[value]].

#include "XJLookFilter.h"

class XJWaldenFilter : public XJLookFilter {
protected:
    QImage process(const QImage &frame) override;
    void compile() override;

private:
    Table3 table_ = combine(identityCurves(), {});
};
