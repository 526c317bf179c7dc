#pragma once
// KUIControl: a control that shows one picture per control state (normal, highlighted, disabled,
// selected) over an optional background picture. The state slot is the number of bits needed to
// write the state value: normal 0, highlighted 1, disabled 2, selected 3.

#include "Control.h"

#include <QList>

namespace ui {
class ImageView;
}

class KUIControl : public ui::Control {
    Q_OBJECT
public:
    explicit KUIControl(const QRectF &frame = QRectF());

    static int slotForState(unsigned state);
    void setImage(const ui::Image &image, unsigned state);
    void setBackgroundImage(const ui::Image &image);
    ui::Image backgroundImage() const;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void setFrame(const QRectF &frame);

    const QList<ui::Image> &m_images() const { return images_; }
    ui::ImageView *backgroundView() const { return backgroundView_; }
    ui::ImageView *stateView() const { return stateView_; }

private:
    void myInit();
    void showState(const ui::Image &image);
    QList<ui::Image> images_;
    ui::ImageView *backgroundView_ = nullptr;
    ui::ImageView *stateView_ = nullptr;
};
