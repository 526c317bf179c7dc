/*
 * Shows a row's first two items as posts in two equal halves. One handler serves both and finds
 * the item by comparing the sender with each half's author picture.
 */
#include "FlexCellWeibo2.h"

#include "FlexWeiboView.h"
#include "KUIEventDelegate.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"

FlexCellWeibo2::FlexCellWeibo2(const QString &reuseIdentifier) : FlexCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, 125));
    contentView()->setFrame(bounds());
    contentView()->setBackgroundColor(QColor(238, 238, 240));
    left_ = new FlexWeiboView(QRectF(5, 0, 152.5, 120));
    right_ = new FlexWeiboView(QRectF(162.5, 0, 152.5, 120));
    for (FlexWeiboView *half : {left_, right_}) {
        contentView()->addSubview(half);
        half->avatarImage()->addTarget(this, &FlexCellWeibo2::onClicked, ui::ControlEventTouchUpInside);
    }
}

void FlexCellWeibo2::setData(const FlexRow &row) {
    if (row.isEmpty())
        return;
    FlexWeiboView *const halves[] = {left_, right_};
    for (int i = 0; i < 2; ++i) {
        const FlexItem item = row.value(i);
        const auto post = item ? item->as<WeiBo>() : nullptr;
        // A one-item row has nothing at position 1, so the right half is hidden rather than left
        // with a reused cell's old post.
        halves[i]->setHidden(!post);
        if (post)
            halves[i]->fill(*post, kNameCap, kNameCapVerified);
    }
    // Stored whole and in order: onClicked takes item 0 for the left picture and item 1 for the
    // right.
    FlexCell::setData(row);
}

void FlexCellWeibo2::onClicked(ui::Control *sender) {
    // Stays null for any other sender, and the click is then sent without an item.
    FlexItem item;
    if (sender == left_->avatarImage())
        item = data().value(0);
    else if (sender == right_->avatarImage())
        item = data().value(1);
    send(FlexEvent{QStringLiteral("click"), QStringLiteral("weibo"), item});
}
