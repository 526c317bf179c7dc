/*
 * Acts as its own data source and turns the current room list snapshot into two sections of rows.
 * Section 0 holds one row, a family cell or a create row, and section 1 holds a row for each entry
 * in roomList. Row count, height and cell are all worked out from the same snapshot, so whoever
 * replaces it must call reloadData afterwards. Taps are passed on to the delegate and not
 * interpreted here.
 */
#include "FamilyTableView.h"

#include "AppLog.h"
#include "FamilyRoomCell.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "Room.h"
#include "RoomList.h"
#include "RoomRowParts.h"

FamilyTableView::FamilyTableView(const QRectF &frame) : TableViewPyx(frame, Plain) {
    setDataSource(this);
    isBusy = false;
    setSeparatorStyle(SeparatorStyleNone);
}

FamilyTableView::~FamilyTableView() = default;

// Used when the create row is built. A missing snapshot and an empty message both fall back to the
// default text.
QString FamilyTableView::createRowText() const {
    if (tableRoomList_ && !tableRoomList_->myFamilyMsg.isEmpty())
        return QStringLiteral("+  %1").arg(tableRoomList_->myFamilyMsg);
    return QStringLiteral("+  创建你的家族 （等级25）");
}

int FamilyTableView::numberOfRowsInSection(ui::TableView *, int section) {
    if (section == 0)
        return 1;
    // Without a snapshot section 1 is simply empty, while section 0 keeps its single row.
    const int n = tableRoomList_ ? int(tableRoomList_->roomList.size()) : 0;
    appLog(QStringLiteral("self.tableRoomList.roomList.count: %1").arg(n));
    return n;
}

ui::TableViewCell *FamilyTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    // Stays null when there is no snapshot, no own family, or a row outside the list. Null in
    // section 0 selects the create row below; in section 1 it leaves the cell's room contents
    // untouched.
    const Room *room = nullptr;
    if (path.section == 0 && tableRoomList_)
        room = tableRoomList_->myFamily.get();
    else if (path.section == 1 && tableRoomList_ && path.row >= 0 && path.row < int(tableRoomList_->roomList.size()))
        room = tableRoomList_->roomList[size_t(path.row)].get();

    if (path.section == 0 && !room) {
        // The create row, made afresh each time.
        auto *cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, QStringLiteral("CreateCell"));
        cell->setFrame(QRectF(0, 0, width(), kCreateRowHeight));
        auto *back = new ui::ImageView(cell->bounds());
        back->setImage(ui::Image::named(QStringLiteral("family_create@2x")));
        cell->contentView()->insertSubview(back, 0);
        ui::Label *text = cell->textLabel();
        text->setFont(ui::Font::systemFontOfSize(16));
        text->setTextColor(QColor(107, 101, 116));
        text->setShadowColor(Qt::white);
        text->setShadowOffset(QPointF(0, 1));
        text->setTextAlignment(ui::TextAlignment::Center);
        text->setBackgroundColor(Qt::transparent);
        text->setText(createRowText());
        roomrow::setSelectedBackground(cell);
        return cell;
    }
    // The cast is unchecked, so this identifier must stay reserved for FamilyRoomCell, whose
    // default constructor argument registers the same string. The create row is built under
    // "CreateCell" and can't come back from this queue.
    auto *cell = static_cast<FamilyRoomCell *>(dequeueReusableCellWithIdentifier(QStringLiteral("FamilyRoomCell")));
    if (!cell)
        cell = new FamilyRoomCell;
    if (room)
        cell->cellForRoom(*room);
    if (path.section == 1) {
        cell->colorImageView()->setImage(ui::Image::named(roomrow::stripImageName(path.row)));
        // Set on each pass because a reused cell may have been the last row before. With 5 rooms,
        // row 4 shows the shadow and rows 0 to 3 hide it.
        cell->shadowImageView()->setHidden(path.row != numberOfRowsInSection(this, 1) - 1);
    } else {
        cell->colorImageView()->setImage(ui::Image::named(roomrow::stripImageName(0)));
        cell->shadowImageView()->setHidden(true);
    }
    return cell;
}

double FamilyTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    // This condition must agree with the one that picks the create cell in cellForRowAtIndexPath:
    // no own family means 58 points, everything else 81. If they drift apart, a cell is laid out
    // in a row of the wrong height.
    if (path.section == 0 && !(tableRoomList_ && tableRoomList_->myFamily))
        return kCreateRowHeight;
    return FamilyRoomCell::kRowHeight;
}

ui::View *FamilyTableView::viewForHeaderInSection(ui::TableView *, int section) {
    auto *header = new ui::View(QRectF(0, 0, width(), 30));
    header->setBackgroundColor(Qt::transparent);
    auto *back = new ui::ImageView(header->bounds());
    back->setImage(ui::Image::named(QStringLiteral("family_section@2x")));
    header->addSubview(back);
    auto *label = new ui::Label(QRectF(10, 0, width(), 30));
    label->setFont(ui::Font::systemFontOfSize(14));
    label->setTextColor(QColor(190, 132, 188));
    label->setShadowColor(Qt::white);
    label->setShadowOffset(QPointF(0, 1));
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(ui::TextAlignment::Left);
    // Before the first answer and after a failed load there are no titles, so the header is drawn
    // with an empty label.
    if (tableRoomList_)
        label->setText(section == 0 ? tableRoomList_->myFamilyTitle : tableRoomList_->otherFamilyTitle);
    header->addSubview(label);
    return header;
}

void FamilyTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    deselectRowAtIndexPath(path, false);
    // The delegate is held as a QObject so that QPointer can clear it on destruction; the cast
    // then finds the interface. A destroyed delegate, or one that doesn't implement
    // FamilyRoomDelegate, makes the tap do nothing.
    if (auto *d = dynamic_cast<FamilyRoomDelegate *>(familyDelegate_.data()))
        d->didSelectIndex(path);
}
