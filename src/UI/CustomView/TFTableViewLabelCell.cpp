/*
 * Shows the item's detail text in a label of its own instead of the standard detail label.
 * cellDidLoad must run before cellWillAppear, which uses valueLabel_ unchecked.
 */
#include "TFTableViewLabelCell.h"

#include "Label.h"
#include "TFTableViewItem.h"

TFTableViewLabelCell::TFTableViewLabelCell(CellStyle style, const QString &reuseIdentifier)
    : TFTableViewCell(style, reuseIdentifier) {}

void TFTableViewLabelCell::cellDidLoad() {
    TFTableViewCell::cellDidLoad();
    setAccessoryType(AccessoryNone);
    setSelectionStyle(SelectionStyleNone);
    valueLabel_ = new ui::Label;
    valueLabel_->setFont(ui::Font::systemFontOfSize(15));
    valueLabel_->setBackgroundColor(Qt::transparent);
    valueLabel_->setTextColor(QColor(190, 190, 190));
    valueLabel_->setHighlightedTextColor(Qt::white);
    valueLabel_->setTextAlignment(ui::TextAlignment::Right);
    contentView()->addSubview(valueLabel_);
    textLabel()->setFont(ui::Font::systemFontOfSize(15));
}

void TFTableViewLabelCell::cellWillAppear() {
    TFTableViewCell::cellWillAppear();
    textLabel()->setBackgroundColor(Qt::transparent);
    const QString title = item() ? item()->title : QString();
    // A space instead of an empty title makes layoutDetailView measure from the title label's
    // frame rather than from its fixed 10 points.
    textLabel()->setText(title.isEmpty() ? QString(" ") : title);
    // The base call may just have written the detail text here; clearing it afterwards keeps the
    // value from showing twice.
    detailTextLabel()->setText(QString());
    valueLabel_->setText(item() ? item()->detailLabelText : QString());
    // The value's width depends on its text, so new text needs a new layout.
    setNeedsLayout();
}

void TFTableViewLabelCell::layoutSubviews() {
    TFTableViewCell::layoutSubviews();
    // Measuring in a huge box gives the unwrapped width. As the minimum, it keeps a long value
    // whole even where it reaches over the title.
    if (valueLabel_)
        layoutDetailView(valueLabel_, valueLabel_->font().sizeOfText(valueLabel_->text(), QSizeF(1e6, 1e6), 1).width());
}
