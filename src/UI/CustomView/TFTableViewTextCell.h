#pragma once
// The cell of TFTextItem and TFNumberItem: the title and a text field on the right; the item
// decides which edits it takes (digits for number rows) and gets each accepted change at once.

#include "TFTableViewCell.h"
#include "TextFieldDelegate.h"

namespace ui {
class TextField;
}

class TFTableViewTextCell : public TFTableViewCell, public ui::TextFieldDelegate {
    Q_OBJECT
public:
    TFTableViewTextCell(CellStyle style, const QString &reuseIdentifier);
    ui::TextField *textField() const { return field_; }
    void cellDidLoad() override;
    void cellWillAppear() override;
    void layoutSubviews() override;
    bool shouldChangeCharactersInRange(ui::TextField *field, int location, int length, const QString &text) override;
    bool textFieldShouldReturn(ui::TextField *field) override;

private:
    ui::TextField *field_ = nullptr;
};
