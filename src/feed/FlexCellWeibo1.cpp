/*
 * Shows the post of a row's first item in a single post view and sends that item when the author's
 * picture is tapped. A row without a post returns before anything is touched, so the view and
 * data() keep the earlier post.
 */
#include "FlexCellWeibo1.h"

#include "FlexWeiboView.h"
#include "KUIEventDelegate.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"

FlexCellWeibo1::FlexCellWeibo1(const QString &reuseIdentifier) : FlexCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, 200));
    contentView()->setFrame(bounds());
    contentView()->setBackgroundColor(QColor(238, 238, 240));
    post_ = new FlexWeiboView(QRectF(5, 5, 310, 190));
    contentView()->addSubview(post_);
    post_->avatarImage()->addTarget(this, &FlexCellWeibo1::onClicked, ui::ControlEventTouchUpInside);
}

void FlexCellWeibo1::setData(const FlexRow &row) {
    const FlexItem item = row.value(0);
    const auto post = item ? item->as<WeiBo>() : nullptr;
    if (!post)
        return;
    // Both name caps are 500 here, so a verified author gets no smaller one.
    post_->fill(*post, kNameCap, kNameCap);
    FlexCell::setData(FlexRow{item});
}

void FlexCellWeibo1::onClicked(ui::Control *sender) {
    const FlexItem item = sender == post_->avatarImage() ? data().value(0) : nullptr;
    send(FlexEvent{QStringLiteral("click"), QStringLiteral("weibo"), item});
}
