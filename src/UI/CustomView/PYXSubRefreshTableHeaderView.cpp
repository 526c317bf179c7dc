/*
 * Lays a second set of status text, arrow and spinner over the plain header and points the base
 * class's hooks at it. The base builds its own subviews first and buildLayer then adds the cover
 * on top, both at construction and on reinitialising.
 */
#include "PYXSubRefreshTableHeaderView.h"

#include "ActivityIndicatorView.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"

PYXSubRefreshTableHeaderView::PYXSubRefreshTableHeaderView(const QRectF &frame) : PYXRefreshTableHeaderView(frame) {
    buildLayer();
}

void PYXSubRefreshTableHeaderView::reinitWithFrame(const QRectF &frame) {
    // The base rebuild deletes these views and calls setState through the hooks. Null makes the
    // hooks fall back to the base's new views instead of touching deleted ones.
    subStatus_ = nullptr;
    subArrow_ = nullptr;
    subSpinner_ = nullptr;
    PYXRefreshTableHeaderView::reinitWithFrame(frame);
    buildLayer();
}

void PYXSubRefreshTableHeaderView::buildLayer() {
    const ui::Image bg = ui::Image::named("default_bg");
    const double hp = bg.size().height();
    const double W = width();
    auto *picture = new ui::ImageView(QRectF(QPointF(0, 0), bg.size()));
    picture->setImage(bg);
    addSubview(picture);
    panel_ = new ui::View(bounds());
    panel_->setBackgroundColor(QColor(246, 246, 246));
    panel_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(panel_);
    subStatus_ = new ui::Label(QRectF(0, hp - 36, W, 20));
    subStatus_->setFont(ui::Font::boldSystemFontOfSize(13));
    subStatus_->setTextColor(textColor_);
    subStatus_->setShadowColor(QColor::fromRgbF(0.9, 0.9, 0.9));
    subStatus_->setShadowOffset(QPointF(0, 1));
    subStatus_->setBackgroundColor(Qt::transparent);
    subStatus_->setTextAlignment(ui::TextAlignment::Center);
    addSubview(subStatus_);
    subArrow_ = new ui::ImageView(QRectF(25, hp - 65, 30, 55));
    subArrow_->setContentMode(ui::ContentMode::ScaleAspectFit);
    subArrow_->setImage(ui::Image::named(arrowName_));
    addSubview(subArrow_);
    subSpinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    subSpinner_->setFrame(QRectF(25, hp - 38, 20, 20));
    addSubview(subSpinner_);
    // The base build showed Normal on its own views, so it is applied again for this layer,
    // without a turning animation.
    state_ = Normal;
    setState(Normal);
}
