#include "kUISearchBar.h"

#include "AppLog.h"
#include "Button.h"
#include "ImageView.h"
#include "Layer.h"
#include "SearchBarDelegate.h"
#include "TextField.h"

#include <algorithm>

kUISearchBar::kUISearchBar(const QRectF &frame) : ui::SearchBar(frame) {
    // The platform bar makes itself 44 high; this bar keeps the frame it is given.
    if (!frame.isNull())
        setFrame(frame);
    setBackgroundColor(Qt::transparent);
    setTintColor(Qt::transparent);
    ui::TextField *field = textField();
    field->setTextColor(Qt::red);
    field->setBackground(ui::Image());
    field->setBorderStyle(ui::TextField::BorderNone);
}

void kUISearchBar::setBackImage(const ui::Image &image) {
    if (!backgroundImageView_) {
        backgroundImageView_ = new ui::ImageView(bounds());
        backgroundImageView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        insertSubview(backgroundImageView_, 0);
    }
    backgroundImageView_->setImage(image);
}

void kUISearchBar::setSearchButtonWithImage(const ui::Image &image, const ui::Image &selectedImage) {
    if (!searchButton_) {
        searchButton_ = new ui::Button;
        searchButton_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight | ui::FlexibleTopMargin |
                                           ui::FlexibleBottomMargin);
        searchButton_->addTarget(this, [this](ui::Control *) { searchButtonClicked(); }, ui::ControlEventTouchUpInside);
        addSubview(searchButton_);
    }
    searchButton_->setBackgroundImage(image, ui::ControlStateNormal);
    searchButton_->setBackgroundImage(selectedImage, ui::ControlStateHighlighted);
    const double ih = image.size().height();
    const double w = (!image.isNull() && ih > 0) ? image.size().width() * height() / ih : 0;
    searchButton_->setFrame(QRectF(width() - w, 0, w, height()));
    rightWidth_ = w;
    setNeedsLayout();
}

void kUISearchBar::setLeftButton(ui::View *button) {
    if (!button)
        return;
    leftWidth_ = button->width();
    addSubview(button);
    setNeedsLayout();
}

void kUISearchBar::searchButtonClicked() {
    appLog(QString("KUISearchBar click %1").arg(height(), 0, 'f', 6));
    if (ui::SearchBarDelegate *d = delegate())
        d->searchBarSearchButtonClicked(this);
}

void kUISearchBar::layoutSubviews() {
    ui::SearchBar::layoutSubviews();
    // The field ends where the cancel button begins while it shows, or its clear button and
    // its text run under "取消".
    // The field stays inside the bar's border: filled to the edge it would cut the outline into
    // pieces around the magnifier and the cancel button, or hide its right side without them.
    const double border = layer()->borderWidth();
    const double right = std::max(border, showsCancelButton() ? std::max(rightWidth_, width() - cancelButton()->frame().left()) : rightWidth_);
    textField()->setFrame(QRectF(leftWidth_, border, width() - leftWidth_ - right, height() - 2 * border));
}
