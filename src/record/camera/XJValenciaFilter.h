#pragma once
// XJValenciaFilter: a warm, faded nostalgia. Textures: input 1 the curves ("valenciaMap"),
// input 2 a colour for each brightness ("valenciaGradientMap"), mixed in at 30 %.

#include "XJLookFilter.h"

class XJValenciaFilter : public XJLookFilter {
protected:
    QImage process(const QImage &frame) override;
    void compile() override;

private:
    Curves curves_ = identityCurves();
    // The gradient's share, already weighted: tint_[brightness][channel].
    std::array<std::array<std::uint16_t, 3>, 256> tint_{};
    bool hasTint_ = false;
};
