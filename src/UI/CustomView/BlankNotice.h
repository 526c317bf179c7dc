#pragma once
// What a list shows in place of its rows when it has none to show: one grey line of text across
// the list, a little below its top (`textTop` points; a list under headers of its own puts it
// nearer). It takes no touches, so the list under it still scrolls and refreshes.

#include "View.h"

namespace ui {
class Label;
}

class BlankNotice : public ui::View {
    Q_OBJECT
public:
    BlankNotice(const QRectF &frame, const QString &text, double textTop = 120);
    ui::Label *label() const { return label_; }
    QString text() const;

private:
    ui::Label *label_ = nullptr;
};
