/*
 * Copies the item's fields into the standard labels; derived cells call this first and then adjust
 * the result. Without an item, or once it has been deleted, the cell is left as it was.
 */
#include "TFTableViewCell.h"

#include "Label.h"
#include "TFTableViewItem.h"

TFTableViewCell::TFTableViewCell(CellStyle style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {}

void TFTableViewCell::cellDidLoad() {}

void TFTableViewCell::cellWillAppear() {
    if (!item_)
        return;
    setAccessoryType(item_->accessoryType);
    textLabel()->setFont(ui::Font::systemFontOfSize(15));
    textLabel()->setText(item_->title);
    if (style() != StyleDefault)
        detailTextLabel()->setText(item_->detailLabelText);
}

void TFTableViewCell::layoutDetailView(ui::View *view, double minimumWidth) {
    if (!view)
        return;
    const QRectF content = contentView()->bounds();
    const double titleRight = textLabel()->text().isEmpty() ? 10 : textLabel()->frame().right() + 10;
    // With content 300 wide and a title ending at 80, the view gets 300 - 90 - 10 = 200. A larger
    // minimum wins and extends left, over the title if need be.
    const double w = std::max(minimumWidth, content.width() - titleRight - 10);
    view->setFrame(QRectF(content.width() - 10 - w, 0, w, content.height()));
}
