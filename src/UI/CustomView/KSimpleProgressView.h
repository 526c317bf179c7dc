#pragma once
// KSimpleProgressView: a horizontal bar of two pictures, the done part on the left over the rest,
// with a centred label. The fraction is not clamped (1.5 draws the done portion 1.5 times as wide).

#include "View.h"

namespace ui {
class ImageView;
class Label;
}

class KSimpleProgressView : public ui::View {
    Q_OBJECT
public:
    explicit KSimpleProgressView(const QRectF &frame = QRectF());

    double value() const { return value_; }
    void setValue(double value);
    void setValue(double value, ui::ImageView *ignored) { (void)ignored; setValue(value); }
    ui::ImageView *leftImageView() const { return left_; }
    ui::ImageView *rightImageView() const { return right_; }
    ui::Label *label() const { return label_; }

    void layoutSubviews() override;

private:
    ui::ImageView *right_ = nullptr;
    ui::ImageView *left_ = nullptr;
    ui::Label *label_ = nullptr;
    double value_ = 0;
};
