/*
 * Edits a text item in place through a text field. A typed edit is first put to the item in
 * shouldChangeCharactersInRange; the editing-changed action then checks the whole text again and
 * stores it. cellWillAppear loads the current item into the field, so a reused cell shows and
 * writes the item it now stands for.
 */
#include "TFTableViewTextCell.h"

#include "Label.h"
#include "TFNumberItem.h"
#include "TFTextItem.h"
#include "TextField.h"

TFTableViewTextCell::TFTableViewTextCell(CellStyle style, const QString &reuseIdentifier)
    : TFTableViewCell(style, reuseIdentifier) {}

void TFTableViewTextCell::cellDidLoad() {
    TFTableViewCell::cellDidLoad();
    setSelectionStyle(SelectionStyleNone);
    field_ = new ui::TextField;
    field_->setFont(ui::Font::systemFontOfSize(15));
    field_->setDelegate(this);
    field_->addTarget(this, [this](ui::Control *) {
        auto *text = qobject_cast<TFTextItem *>(item());
        if (!text)
            return;
        // A paste reaches the field without asking: what the row refuses goes back out.
        if (!text->acceptsText(field_->text())) {
            // The item's value is still the last accepted text, so the field goes back to that.
            field_->setText(text->value);
            return;
        }
        text->value = field_->text();
    }, ui::ControlEventEditingChanged);
    contentView()->addSubview(field_);
    textLabel()->setFont(ui::Font::systemFontOfSize(15));
}

void TFTableViewTextCell::cellWillAppear() {
    TFTableViewCell::cellWillAppear();
    auto *text = qobject_cast<TFTextItem *>(item());
    textLabel()->setBackgroundColor(Qt::transparent);
    // The item first: setting the field's text reports a change that must land in this item.
    const QString value = text ? text->value : QString();
    field_->setPlaceholder(text ? text->placeholder : QString());
    // A null item casts to null again and gets the default keyboard.
    field_->setKeyboardType(qobject_cast<TFNumberItem *>(text) ? ui::TextField::KeyboardNumberPad : ui::TextField::KeyboardDefault);
    field_->setText(value);
    setNeedsLayout();
}

void TFTableViewTextCell::layoutSubviews() {
    TFTableViewCell::layoutSubviews();
    if (field_)
        layoutDetailView(field_, 120);
}

bool TFTableViewTextCell::shouldChangeCharactersInRange(ui::TextField *field, int location, int length, const QString &text) {
    auto *item = qobject_cast<TFTextItem *>(this->item());
    if (!item)
        return true;
    // The item judges the whole text as it would be after the edit: "12" with location 1, length 1
    // and text "5" becomes "15".
    QString next = field->text();
    next.replace(location, length, text);
    return item->acceptsText(next);
}

bool TFTableViewTextCell::textFieldShouldReturn(ui::TextField *field) {
    field->resignFirstResponder();
    return true;
}
