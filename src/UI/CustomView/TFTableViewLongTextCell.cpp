/*
 * Edits a long text item in place and keeps view and item in step. The subviews are built once in
 * cellDidLoad, filled from the current item in cellWillAppear and placed in layoutSubviews; after
 * that each edit goes from the text view straight into the item's value. The hint is a separate
 * label lying over the text view, and both the fill and the edit path decide whether it shows.
 */
#include "TFTableViewLongTextCell.h"

#include "Label.h"
#include "TFLongTextItem.h"
#include "TextView.h"

TFTableViewLongTextCell::TFTableViewLongTextCell(CellStyle style, const QString &reuseIdentifier)
    : TFTableViewCell(style, reuseIdentifier) {}

void TFTableViewLongTextCell::cellDidLoad() {
    TFTableViewCell::cellDidLoad();
    setSelectionStyle(SelectionStyleNone);
    textView_ = new ui::TextView;
    textView_->setFont(ui::Font::systemFontOfSize(14));
    textView_->setBackgroundColor(Qt::transparent);
    textView_->setDelegate(this);
    contentView()->addSubview(textView_);
    placeholder_ = new ui::Label;
    placeholder_->setFont(ui::Font::systemFontOfSize(14));
    placeholder_->setTextColor(QColor(190, 190, 190));
    placeholder_->setBackgroundColor(Qt::transparent);
    // The label covers the first line of the text view, so touches have to pass through it to
    // start editing.
    placeholder_->setUserInteractionEnabled(false);
    contentView()->addSubview(placeholder_);
    textLabel()->setFont(ui::Font::systemFontOfSize(15));
}

void TFTableViewLongTextCell::cellWillAppear() {
    TFTableViewCell::cellWillAppear();
    auto *text = qobject_cast<TFLongTextItem *>(item());
    textLabel()->setBackgroundColor(Qt::transparent);
    const QString value = text ? text->value : QString();
    placeholder_->setText(text ? text->placeholder : QString());
    textView_->setText(value);
    placeholder_->setHidden(!value.isEmpty());
    setNeedsLayout();
}

void TFTableViewLongTextCell::layoutSubviews() {
    TFTableViewCell::layoutSubviews();
    if (!textView_)
        return;
    const QRectF content = contentView()->bounds();
    textLabel()->setFrame(QRectF(10, 4, content.width() - 20, 22));
    // A row 100 high leaves 70 for the text; the max keeps a row under 30 from giving a negative
    // height.
    textView_->setFrame(QRectF(6, 26, content.width() - 12, std::max(0.0, content.height() - 30)));
    placeholder_->setFrame(QRectF(11, 30, content.width() - 22, 20));
}

void TFTableViewLongTextCell::textViewDidChange(ui::TextView *view) {
    if (auto *text = qobject_cast<TFLongTextItem *>(item()))
        text->value = view->text();
    placeholder_->setHidden(!view->text().isEmpty());
}
