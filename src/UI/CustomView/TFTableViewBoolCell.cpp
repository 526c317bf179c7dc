/*
 * Creates the switch once in cellDidLoad and sets it from the item in cellWillAppear, which uses
 * switch_ unchecked and so must come second. Flips travel the other way, from the switch to the
 * item's flip.
 */
#include "TFTableViewBoolCell.h"

#include "Label.h"
#include "Switch.h"
#include "TFBoolItem.h"

#include <QPointer>

TFTableViewBoolCell::TFTableViewBoolCell(CellStyle style, const QString &reuseIdentifier)
    : TFTableViewCell(style, reuseIdentifier) {}

void TFTableViewBoolCell::cellDidLoad() {
    TFTableViewCell::cellDidLoad();
    setSelectionStyle(SelectionStyleNone);
    switch_ = new ui::Switch;
    // The item is looked up at the time of the flip, so a reused cell writes to the row it shows
    // now.
    switch_->addTarget(this, [this](ui::Control *) {
        // The handler may rebuild the section and hand this cell another item.
        QPointer<TFBoolItem> flipped = qobject_cast<TFBoolItem *>(item());
        if (flipped)
            flipped->flip(switch_->isOn());
    }, ui::ControlEventValueChanged);
    contentView()->addSubview(switch_);
    textLabel()->setFont(ui::Font::systemFontOfSize(15));
}

void TFTableViewBoolCell::cellWillAppear() {
    TFTableViewCell::cellWillAppear();
    textLabel()->setBackgroundColor(Qt::transparent);
    auto *b = qobject_cast<TFBoolItem *>(item());
    switch_->setOn(b && b->value);
    setNeedsLayout();
}

void TFTableViewBoolCell::layoutSubviews() {
    TFTableViewCell::layoutSubviews();
    // A layout pass may come before cellDidLoad has made the switch.
    if (!switch_)
        return;
    const QRectF content = contentView()->bounds();
    // Ten points are kept at the right: content of 320 by 44 puts the switch at x 231, y 8.5.
    switch_->setFrame(QRectF(content.width() - 10 - 79, (content.height() - 27) / 2, 79, 27));
}
