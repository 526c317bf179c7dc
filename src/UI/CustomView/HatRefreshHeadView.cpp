/*
 * Spreads the tab buttons evenly over the strip and slides one underline beneath the chosen one.
 * The items must be set before setUp, which places them and connects their taps. A tap goes
 * through buttonClicked, which moves the line, stores the index and tells the delegate.
 */
#include "HatRefreshHeadView.h"

#include "Button.h"
#include "Image.h"
#include "ImageView.h"

#include <cmath>

HatRefreshHeadView::HatRefreshHeadView(const QRectF &frame) : ui::View(frame) { initData(); }

void HatRefreshHeadView::initData() {
    gap_ = 1.0;
    borderGap_ = 0;
}

void HatRefreshHeadView::setUp() {
    const ui::Image separator = ui::Image::named("weibo_hat_button_seperate");
    const ui::Image underline = ui::Image::named("weibo_hat_button_buttom").stretchable(3, 0);
    const double W = width(), H = height();
    const int n = int(items_.size());
    // Also keeps the division by n below from meeting zero.
    if (n == 0)
        return;
    const double g = gap_, b = borderGap_;
    const double u = underline.size().height();
    // The width left after both borders and the n - 1 gaps is shared equally: 320 wide with 3
    // tabs, gap 1 and border 0 gives (320 - 2) / 3 = 106, at x 0, 107 and 214.
    const double w = (W - 2 * b - g * (n - 1)) / n;
    for (int i = 0; i < n; ++i) {
        ui::Button *button = items_[i];
        const double x = b + i * (w + g);
        button->setFrame(QRectF(x, std::floor(u / 2), w, H - u));
        button->addTarget(this, [this](ui::Control *c) { buttonClicked(static_cast<ui::Button *>(c)); },
                          ui::ControlEventTouchUpInside);
        button->setShowsTouchWhenHighlighted(true);
        addSubview(button);
        // An underline that exists already is kept; a new one takes 0.8 of the tab's width,
        // centred under the first tab.
        if (i == 0 && !downImgView_) {
            downImgView_ = new ui::ImageView(QRectF(x + w / 2 - 0.4 * w, H - u, 0.8 * w, u));
            downImgView_->setImage(underline);
            addSubview(downImgView_);
        }
        if (i >= 1) {
            const double s = separator.size().width(), t = separator.size().height();
            auto *sep = new ui::ImageView(QRectF(x - g / 2 - s / 2, (H - t) / 2, s, t));
            sep->setImage(separator);
            addSubview(sep);
        }
    }
}

void HatRefreshHeadView::moveUnderlineTo(const ui::Button *button) {
    if (!downImgView_ || !button)
        return;
    QPointer<ui::ImageView> line(downImgView_);
    const QRectF f = button->frame();
    ui::View::animate(0.25, [line, f]() {
        if (!line)
            return;
        QRectF r = line->frame();
        // Only x changes, the line keeps its width: for a tab at 107 that is 106 wide, a line of
        // 84.8 moves to 107 + 53 - 42.4 = 117.6.
        r.moveLeft(f.x() + f.width() / 2 - r.width() / 2);
        line->setFrame(r);
    });
}

void HatRefreshHeadView::showSelectIndex(int i) {
    if (i < 0 || i >= items_.size())
        return;
    selectIndex_ = i;
    moveUnderlineTo(items_[i]);
}

void HatRefreshHeadView::buttonClicked(ui::Button *button) {
    moveUnderlineTo(button);
    selectIndex_ = int(items_.indexOf(button));
    if (auto *d = dynamic_cast<HatRefreshHeadDelegate *>(delegate_.data()))
        d->HatRefreshHeadButtonClicked(this, selectIndex_);
}
