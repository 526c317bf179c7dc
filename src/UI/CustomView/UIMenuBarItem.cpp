/*
 * Builds an icon control holding a picture and a title, and ties a tap on it to a replaceable
 * action. The constructor creates the views and then calls wire; setAction stores the new action
 * and calls wire again. The control is held weakly, since the view that shows it may delete it
 * before the item goes.
 */
#include "UIMenuBarItem.h"

#include "ImageView.h"
#include "Label.h"

UIMenuBarItem::UIMenuBarItem(const QString &title, QObject *target, const ui::Image &image,
                             ui::Control::Action action)
    : title_(title), image_(ui::Image(image.qimage())), target_(target), hasTarget_(target != nullptr),
      action_(std::move(action)) {
    containView_ = new ui::Control(QRectF(0, 0, 70, 70));
    // (70 - 57) / 2 = 6.5 centres the picture across the control.
    imageView_ = new ui::ImageView(QRectF(6.5, 0, 57, 57));
    imageView_->layer()->setCornerRadius(8);
    imageView_->setClipsToBounds(true);
    imageView_->layer()->setMasksToBounds(true);
    imageView_->setBackgroundColor(Qt::transparent);
    imageView_->setImage(image);
    imageView_->setUserInteractionEnabled(false);
    containView_->addSubview(imageView_);
    titleLabel_ = new ui::Label(QRectF(0, 63, 70, 15));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setFont(ui::Font::boldSystemFontOfSize(13));
    titleLabel_->setTextColor(QColor(125, 125, 125));
    titleLabel_->setBackgroundColor(Qt::transparent);
    titleLabel_->setText(title);
    containView_->addSubview(titleLabel_);
    // Touch feedback: the icon's background stays clear.
    containView_->addTarget(nullptr, [](ui::Control *c) { c->setBackgroundColor(Qt::transparent); },
                            ui::ControlEventTouchDown | ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
    wire();
}

UIMenuBarItem::~UIMenuBarItem() {
    // The icon belongs to whichever view shows it; one that was never shown goes with the item.
    if (containView_ && !containView_->superview())
        delete containView_.data();
}

void UIMenuBarItem::setAction(ui::Control::Action a) {
    action_ = std::move(a);
    wire();
}

void UIMenuBarItem::wire() {
    if (!containView_)
        return;
    // Dropping the earlier handler first keeps a second wire from running the action twice for one
    // tap.
    containView_->removeTarget(this, ui::ControlEventTouchUpInside);
    containView_->addTarget(this, [this](ui::Control *sender) {
        // A null target_ has two meanings, told apart by hasTarget_: an item made without a target
        // still runs its action, one whose target has since been destroyed does not.
        if (action_ && (!target_.isNull() || !hasTarget_))
            action_(sender);
    }, ui::ControlEventTouchUpInside);
}
