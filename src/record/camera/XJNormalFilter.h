#pragma once
// XJNormalFilter: the plain look. Each colour channel c becomes c^gamma (0.8 by default, which
// brightens the mid-tones a little); no textures.

#include "XJLookFilter.h"

class XJNormalFilter : public XJLookFilter {
public:
    XJNormalFilter();
    double gamma() const { return gamma_; }
    void setGamma(double gamma);

protected:
    QImage process(const QImage &frame) override;
    void compile() override {}

private:
    double gamma_ = 0.8;
    Curves curves_;
};
