#pragma once
// What a list shows in place of its rows when it has none to show: one grey line of text across
// the list, a little below its top. It takes no touches, so the list under it still scrolls and
// refreshes.

#include "View.h"

namespace ui {
class Label;
}

class BlankNotice : public ui::View {
    Q_OBJECT
public:
    BlankNotice(const QRectF &frame, const QString &text);
    ui::Label *label() const { return label_; }
    QString text() const;

private:
    ui::Label *label_ = nullptr;
};
