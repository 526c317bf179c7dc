#include "UIBadgeView2.h"

#include "Image.h"
#include "Label.h"
#include "ViewChat.h"

UIBadgeView2::UIBadgeView2(const QRectF &frame) : UIBadgeView(frame) {
    setFont(ui::Font::boldSystemFontOfSize(14));
    setBackgroundColor(Qt::transparent);
    // The label covers the badge. (Placed at the badge's own frame rectangle, as it once was, the
    // number drifted off the picture by the badge's position in its superview.)
    notificationNumberLabel_ = new ui::Label(bounds());
    notificationNumberLabel_->setBackgroundColor(Qt::transparent);
    notificationNumberLabel_->setTextColor(Qt::white);
    notificationNumberLabel_->setTextAlignment(ui::TextAlignment::Center);
    notificationNumberLabel_->setFont(font());
    addSubview(notificationNumberLabel_);
    Chat::addChatImage(this, ui::Image::named("privatemessage_tips"), QPointF(4, 8));
}

void UIBadgeView2::setNumberString(const QString &text) {
    numberString_ = text;
    notificationNumberLabel_->setText(text);
}
