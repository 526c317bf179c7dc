/*
 * Builds a transparent view around one centred label. It starts hidden, so its owner has to show
 * it.
 */
#include "BlankNotice.h"

#include "Font.h"
#include "Label.h"

BlankNotice::BlankNotice(const QRectF &frame, const QString &text, double textTop) : ui::View(frame) {
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
    // Leaves 20 points on each side: a 320-point frame gives a 280-point label.
    label_ = new ui::Label(QRectF(20, textTop, frame.width() - 40, 24));
    label_->setAutoresizingMask(ui::FlexibleWidth);
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setTextColor(QColor(150, 144, 160));
    label_->setFont(ui::Font::systemFontOfSize(14));
    label_->setBackgroundColor(Qt::transparent);
    label_->setText(text);
    addSubview(label_);
    setHidden(true);
}

QString BlankNotice::text() const { return label_->text(); }
