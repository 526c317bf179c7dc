#pragma once
// FlagView: one mark on KUISlider, as large as the picture "player_record_flag".

#include "View.h"

class FlagView : public ui::View {
    Q_OBJECT
public:
    FlagView();
    double value() const { return value_; }
    void setValue(double v) { value_ = v; }

private:
    double value_ = 0;
};
