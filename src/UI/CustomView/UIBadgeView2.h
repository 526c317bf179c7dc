#pragma once
// UIBadgeView2: a count badge drawn from the stretchable picture "privatemessage_tips" with a
// white centred number label, instead of the drawn pill. Fields and taps as UIBadgeView.

#include "UIBadgeView.h"

namespace ui {
class Label;
}

class UIBadgeView2 : public UIBadgeView {
    Q_OBJECT
public:
    explicit UIBadgeView2(const QRectF &frame = QRectF());

    ui::Label *notificationNumberLabel() const { return notificationNumberLabel_; }
    QString numberString() const { return numberString_; }
    void setNumberString(const QString &text);

    // The picture and the label draw the badge.
    void drawRect(QPainter *, const QRectF &) override {}

private:
    ui::Label *notificationNumberLabel_ = nullptr;
    QString numberString_;
};
