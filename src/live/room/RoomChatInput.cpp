/*
 * Lays out the chat bar once in the constructor and then reacts to the text field, which reports
 * to it as delegate. A change of the field's height resizes the bar itself first and is then
 * passed on through onGrow; sending and the start of editing are only forwarded, and an unset
 * callback is skipped.
 */
#include "RoomChatInput.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Layer.h"

RoomChatInput::RoomChatInput(double width) : ui::View(QRectF(0, 0, width, kHeight)) {
    setBackgroundColor(QColor(236, 236, 236));
    auto *entry = new ui::ImageView(bounds());
    entry->setImage(ui::Image::named(QStringLiteral("MessageEntryBackground.png")).stretchable(13, 22));
    entry->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(entry);
    textView_ = GrowingTextView::makeChatEntry(QRectF(6, 4, width - 76, kHeight - 8), this);
    addSubview(textView_);
    sendButton_ = new ui::Button(QRectF(width - 64, 4, 58, kHeight - 8));
    sendButton_->setTitle(QStringLiteral("发送"));
    sendButton_->setTitleColor(Qt::white);
    sendButton_->setBackgroundColor(QColor(120, 84, 170));
    sendButton_->layer()->setCornerRadius(5);
    sendButton_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleTopMargin);
    sendButton_->addTarget(this, [this](ui::Control *) {
        if (onSend)
            onSend();
    }, ui::ControlEventTouchUpInside);
    addSubview(sendButton_);
}

void RoomChatInput::growingTextViewWillChangeHeight(GrowingTextView *view, double height) {
    const double delta = height - view->frame().height();
    if (delta == 0)
        return;
    // Moving the top edge alone keeps the bottom in place: a field going from 32 to 52 points
    // gives delta 20, so the bar rises by 20 and becomes 20 taller.
    QRectF f = frame();
    f.setTop(f.top() - delta);
    setFrame(f);
    if (onGrow)
        onGrow(delta);
}

void RoomChatInput::growingTextViewDidBeginEditing(GrowingTextView *) {
    if (onBeginEditing)
        onBeginEditing();
}
