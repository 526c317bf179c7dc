#include "ChatCell.h"

#include "ChatTableView.h"
#include "Font.h"
#include "Label.h"
#include "SVSocketMessage.h"
#include "TapGestureRecognizer.h"
#include "UIAsyncImageView.h"

#include <cmath>

ChatCell::ChatCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setSelectionStyle(SelectionStyleNone);
    head_ = new UIAsyncImageView(QRectF(5, 5, 32, 32));
    head_->setImageLoadStype(1);
    head_->setUserInteractionEnabled(true);
    head_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { showBigHead(); }));
    contentView()->addSubview(head_);
    name_ = new ui::Label(QRectF(45, 2, 267, 18));
    name_->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
    contentView()->addSubview(name_);
    content_ = new ui::Label(QRectF(45, 20, ChatTableView::kChatTextWidth, 20));
    content_->setFont(ChatTableView::lineFont());
    content_->setNumberOfLines(0);
    contentView()->addSubview(content_);
}

void ChatCell::cellForChat(const std::shared_ptr<SVSocketMessage> &line) {
    line_ = line;
    if (!line)
        return;
    head_->setDefaultImage();
    head_->LoadImage(line->face);
    const bool system = line->uid == QLatin1String(ChatTableView::kSystemUid);
    name_->setTextColor(system ? QColor(166, 99, 165) : QColor(52, 55, 62));
    content_->setTextColor(system ? QColor(166, 99, 165) : QColor(121, 121, 121));
    const double nameWidth = std::ceil(name_->font().sizeOfText(line->nickName).width());
    name_->setFrame(QRectF(45, 2, std::min(nameWidth, 267.0), 18));
    name_->setText(line->nickName);
    const double width = line->gid.isEmpty() ? ChatTableView::kChatTextWidth : ChatTableView::kGiftTextWidth;
    content_->setFrame(QRectF(45, 20, width, ChatTableView::rowHeight(*line) - 22));
    content_->setText(line->text);
}

void ChatCell::showBigHead() {
    if (line_ && headAction_)
        headAction_(line_);
}
