#include "UIBadgeView2.h"

#include "Label.h"
#include "ViewChat.h"
#include "WidgetImage.h"

UIBadgeView2::UIBadgeView2(const QRectF &frame) : UIBadgeView(frame) {
    setFont(ui::Font::boldSystemFontOfSize(14));
    setBackgroundColor(Qt::transparent);
    // The label takes the rectangle given to the badge as its frame (not the badge's bounds).
    notificationNumberLabel_ = new ui::Label(frame);
    notificationNumberLabel_->setBackgroundColor(Qt::transparent);
    notificationNumberLabel_->setTextColor(Qt::white);
    notificationNumberLabel_->setTextAlignment(ui::TextAlignment::Center);
    notificationNumberLabel_->setFont(font());
    addSubview(notificationNumberLabel_);
    Chat::addChatImage(this, widgetimage::named("privatemessage_tips"), QPointF(4, 8));
}

void UIBadgeView2::setNumberString(const QString &text) {
    numberString_ = text;
    notificationNumberLabel_->setText(text);
}
