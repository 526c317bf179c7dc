/*
 * Shows a title with an arrow and opens a list of choices under it. A tap goes through
 * btnTitleView to createView, which builds the drop-down in the window on first use and then flips
 * it between open and closed; a tap outside or on a row closes it. updateView supplies the items
 * and the selected index that the rows are drawn from, and toggle_ records whether the list is
 * open.
 */
#include "TitleBoard.h"

#include "Application.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "SystemLog.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "Window.h"

#include <cmath>

TitleBoard::TitleBoard(const QRectF &frame) : ui::Control(frame) {
    tableViewCellHeight = 34;
    auto *label = new ui::Label(QRectF(97, 0, 125, 40));
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(QColor(50, 49, 49));
    label->setFont(ui::Font::fontWithName("Helvetica", 17));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTag(kTitleTag);
    addSubview(label);
    // The arrow starts 40 before the label's right edge, at 97 + 125 - 40 = 182.
    auto *arrow = new ui::ImageView(QRectF(label->x() + label->width() - 40, 1, 50, 40));
    arrow->setImage(ui::Image::named("DareVizozu_Detail"));
    arrow->setTag(kArrowTag);
    addSubview(arrow);
    addTarget(this, [this](ui::Control *) { btnTitleView(); }, ui::ControlEventTouchUpInside);
}

TitleBoard::~TitleBoard() {
    // The drop-down hangs in the window, not under the board, so the board has to remove it
    // itself. The weak pointers are null if the window has already destroyed it.
    if (border_)
        border_->removeFromSuperviewAndDelete();
    if (fullButton_)
        fullButton_->removeFromSuperviewAndDelete();
}

ui::Label *TitleBoard::titleLabel() const { return qobject_cast<ui::Label *>(const_cast<TitleBoard *>(this)->viewWithTag(kTitleTag)); }

void TitleBoard::updateView(const QList<TitleBoardItem> &items, int selectIndex) {
    resultList_ = items;
    selectedIndex_ = selectIndex;
    // An index outside the list leaves the old title standing; setDDListHidden checks the stored
    // index again before selecting a row.
    if (selectIndex >= 0 && selectIndex < items.size())
        titleLabel()->setText(items[selectIndex].title);
    if (table_)
        table_->reloadData();
}

void TitleBoard::btnTitleView() {
    fnd::systemLog("btnTitleView clicked");
    createView();
}

void TitleBoard::createView() {
    // The pointer is weak, so the drop-down is built anew if its window has destroyed it.
    if (!border_) {
        auto *app = ui::Application::sharedApplication();
        ui::Window *w = app->keyWindow() ? app->keyWindow() : app->firstWindow();
        // toggle_ is untouched on this way out, so the next tap tries again to open.
        if (!w)
            return;
        // Centred, and with no height so that opening can grow it: a window 320 wide gives x =
        // (320 - 156) / 2 = 82.
        border_ = new ui::View(QRectF((w->width() - 156) / 2, 54, 156, 0));
        border_->setBackgroundColor(Qt::transparent);
        auto *button = new ui::Control(QRectF(0, 0, w->width(), w->height()));
        button->setBackgroundColor(Qt::transparent);
        button->addTarget(this, [this](ui::Control *) { buttonClick(); }, ui::ControlEventTouchUpInside);
        // Added before border_, which therefore lies above it and takes the taps on the list; this
        // button gets those beside it.
        w->addSubview(button);
        fullButton_ = button;
        bubble_ = new ui::ImageView(border_->bounds());
        border_->addSubview(bubble_);
        layBubble();
        table_ = new ui::TableView(QRectF(4, 10, 148, 0));
        table_->setSeparatorColor(QColor(212, 207, 232));
        table_->setBackgroundColor(Qt::transparent);
        table_->setDataSource(this);
        table_->setDelegate(this);
        border_->addSubview(table_);
        w->addSubview(border_);
    }
    // toggle_ still holds the state before the tap: false, meaning closed, is passed as hidden =
    // false and opens the list.
    setDDListHidden(toggle_);
    toggle_ = !toggle_;
}

void TitleBoard::layBubble() {
    if (bubble_ && border_) {
        bubble_->setImage(ui::Image::named("userRankingBubble").stretchable(94, 12));
        bubble_->setFrame(border_->bounds());
    }
}

void TitleBoard::setDDListHidden(bool hidden) {
    // Longer lists scroll. Ten items at a row height of 34 give a table of 7 * 34 = 238 and a
    // bubble of 238 + 16 = 254.
    const int rows = std::min(int(resultList_.size()), kMaxRows);
    // The block checks this pointer and the drop-down's, in case either is gone when it runs.
    QPointer<TitleBoard> self(this);
    ui::View::animate(0.2, [self, hidden, rows]() {
        if (!self || !self->border_ || !self->table_)
            return;
        QRectF b = self->border_->frame();
        if (!hidden) {
            self->table_->setFrame(QRectF(4, 12, 148, rows * self->tableViewCellHeight));
            b.setHeight(rows * self->tableViewCellHeight + 16);
        } else {
            self->table_->setFrame(QRectF(0, 8, 156, 0));
            b.setHeight(0);
        }
        self->border_->setFrame(b);
        self->layBubble();
    });
    if (auto *arrow = viewWithTag(kArrowTag))
        ui::View::animate(0.5, [arrow, hidden]() { arrow->setTransform(hidden ? QTransform() : ui::rotation(M_PI)); });
    // The selection follows the reload so that it lands on the rows just loaded.
    if (!hidden && table_ && selectedIndex_ >= 0 && selectedIndex_ < resultList_.size()) {
        table_->reloadData();
        table_->selectRowAtIndexPath(ui::IndexPath::make(selectedIndex_, 0), true, ui::TableView::ScrollPositionNone);
    }
    if (fullButton_)
        fullButton_->setHidden(hidden);
}

void TitleBoard::buttonClick() {
    fnd::systemLog("buttonClick");
    setDDListHidden(true);
    // Set outright instead of flipped: the list is closed now, and the next tap on the title must
    // open it.
    toggle_ = false;
    if (fullButton_)
        fullButton_->setHidden(true);
}

// All items count here; kMaxRows limits the height of the table, not its content.
int TitleBoard::numberOfRowsInSection(ui::TableView *, int) { return int(resultList_.size()); }

ui::TableViewCell *TitleBoard::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, "Cell");
        cell->setBackgroundColor(Qt::transparent);
        auto *selected = new ui::View;
        selected->setBackgroundColor(Qt::transparent);
        auto *picture = new ui::ImageView(QRectF(4, 2, 140, 30));
        picture->setImage(ui::Image::named("userRankSelect.png"));
        selected->addSubview(picture);
        cell->setSelectedBackgroundView(selected);
    }
    // Text is set on each call, because a reused cell still carries the title of its former row.
    ui::Label *label = cell->textLabel();
    label->setText(resultList_.value(indexPath.row).title);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFontOfSize(17));
    label->setTextColor(QColor(103, 103, 103));
    label->setShadowColor(QColor(0, 0, 0, int(0.33 * 255)));
    label->setShadowOffset(QPointF(0, 0.5));
    label->setBackgroundColor(Qt::transparent);
    return cell;
}

void TitleBoard::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    selectedText_ = resultList_.value(indexPath.row).title;
    // The list is marked closed before the delegate is called, so isOpen() already answers false
    // there.
    setDDListHidden(true);
    toggle_ = false;
    if (auto *d = dynamic_cast<TitleBoardDelegate *>(delegate_.data()))
        d->didSelectAtIndex(indexPath);
}
