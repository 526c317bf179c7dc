/*
 * Shows the room of a row's first item in one view, inset by 5 points on each side, and turns a
 * tap on its cover into an event. The item sent is the one setData stored last.
 */
#include "FlexCellRoom1.h"

#include "FlexRoomView.h"
#include "KUIEventDelegate.h"
#include "Label.h"
#include "Room.h"
#include "UIAsyncImageView.h"

FlexCellRoom1::FlexCellRoom1(const QString &reuseIdentifier) : FlexCell(reuseIdentifier) {
    label_ = new ui::Label(QRectF(0, 0, 320, 200));
    label_->setBackgroundColor(Qt::transparent);
    label_->setUserInteractionEnabled(false);
    // Laid over the whole cell, whatever height the list gives the row.
    label_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    setFrame(QRectF(0, 0, 320, 200));
    contentView()->setFrame(bounds());
    contentView()->setBackgroundColor(QColor(238, 238, 240));
    room_ = new FlexRoomView(QRectF(5, 5, 310, 190));
    contentView()->addSubview(room_);
    // Sits on the cell itself, not in the content view; with interaction off it does not take the
    // taps meant for the cover.
    addSubview(label_);
    room_->avatar()->addTarget(this, &FlexCellRoom1::onClicked, ui::ControlEventTouchUpInside);
}

void FlexCellRoom1::setData(const FlexRow &row) {
    const FlexItem item = row.value(0);
    const auto room = item ? item->as<Room>() : nullptr;
    if (!room)
        return;
    room_->fill(*room);
    // Stored only after the room check, so data() and the view stay on the same room.
    FlexCell::setData(FlexRow{item});
}

void FlexCellRoom1::onClicked(ui::Control *sender) {
    const FlexItem item = sender == room_->avatar() ? data().value(0) : nullptr;
    send(FlexEvent{QStringLiteral("click"), QStringLiteral("room"), item});
}
