/*
 * Shows up to two rooms in equal halves and answers a tap on either cover with the item of that
 * half. Position ties this together: item 0 belongs to the left view and item 1 to the right, in
 * setData as well as in onClick.
 */
#include "FlexCellRoom2.h"

#include "FlexRoomView.h"
#include "KUIEventDelegate.h"
#include "Label.h"
#include "Room.h"
#include "UIAsyncImageView.h"

FlexCellRoom2::FlexCellRoom2(const QString &reuseIdentifier) : FlexCell(reuseIdentifier) {
    label_ = new ui::Label(QRectF(0, 0, 320, 125));
    label_->setBackgroundColor(Qt::transparent);
    label_->setUserInteractionEnabled(false);
    // Laid over the whole cell, whatever height the list gives the row.
    label_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    setFrame(QRectF(0, 0, 320, 125));
    contentView()->setFrame(bounds());
    contentView()->setBackgroundColor(QColor(238, 238, 240));
    left_ = new FlexRoomView(QRectF(5, 0, 152.5, 120));
    // 5 + 152.5 + 5 + 152.5 + 5 makes up the 320 points, so the gap equals the margins.
    right_ = new FlexRoomView(QRectF(162.5, 0, 152.5, 120));
    contentView()->addSubview(left_);
    contentView()->addSubview(right_);
    addSubview(label_);
    for (FlexRoomView *half : {left_, right_})
        half->avatar()->addTarget(this, &FlexCellRoom2::onClick, ui::ControlEventTouchUpInside);
}

void FlexCellRoom2::setData(const FlexRow &row) {
    if (row.isEmpty())
        return;
    FlexRoomView *const halves[] = {left_, right_};
    for (int i = 0; i < 2; ++i) {
        const FlexItem item = row.value(i);
        const auto room = item ? item->as<Room>() : nullptr;
        // A reused cell may still hold an older room here, so a half without a room is hidden.
        halves[i]->setHidden(!room);
        if (room)
            halves[i]->fill(*room);
    }
    // Keeps the whole row, since onClick needs item 1 for the right cover.
    FlexCell::setData(row);
}

void FlexCellRoom2::onClick(ui::Control *sender) {
    FlexItem item;
    if (sender == left_->avatar())
        item = data().value(0);
    else if (sender == right_->avatar())
        item = data().value(1);
    send(FlexEvent{QStringLiteral("click"), QStringLiteral("room"), item});
}
