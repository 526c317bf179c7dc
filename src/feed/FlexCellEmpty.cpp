/*
 * Turns the text of a row's first item into one of three looks and the matching height.
 * heightForData and setData test the same markers, so a new marker needs a branch in both. setData
 * keeps the item through the base class, and onClick reads it back from there.
 */
#include "FlexCellEmpty.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "KUIEventDelegate.h"
#include "Label.h"

namespace {
const QRectF kButtonFrame(110, 90, 100, 100);
}

FlexCellEmpty::FlexCellEmpty(const QString &reuseIdentifier) : FlexCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, 320));
    contentView()->setFrame(bounds());
    button_ = new ui::Button(kButtonFrame);
    contentView()->addSubview(button_);
    label_ = new ui::Label(QRectF(20, 200, 280, 40));
    label_->setFont(ui::Font::systemFontOfSize(14));
    label_->setTextColor(QColor(150, 150, 150));
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setNumberOfLines(2);
    label_->setBackgroundColor(Qt::transparent);
    label_->setUserInteractionEnabled(false);
    contentView()->addSubview(label_);
    button_->addTarget(this, [this](ui::Control *) { onClick(); }, ui::ControlEventTouchUpInside);
}

double FlexCellEmpty::heightForData(const FlexRow &row) {
    const FlexItem item = row.value(0);
    const QString marker = item ? item->text() : QString();
    if (marker == QLatin1String("empty"))
        return 320;
    if (marker == QLatin1String("empty_anonymous"))
        return 300;
    if (marker == QLatin1String("tail"))
        return 180;
    // A null item leaves the marker empty, so it ends here together with unknown markers and gets
    // height 0.
    return 0;
}

void FlexCellEmpty::setData(const FlexRow &row) {
    const FlexItem item = row.value(0);
    if (!item)
        return;
    const QString marker = item->text();
    if (marker == QLatin1String("empty")) {
        // The other branch stretches the button over the cell, so a reused cell needs its 100 x
        // 100 frame back.
        button_->setFrame(kButtonFrame);
        const ui::Image picture = item->info.image.isNull() ? ui::Image::named(QStringLiteral("blank")) : item->info.image;
        button_->setImage(picture);
        label_->setHidden(false);
        label_->setText(item->info.note);
    } else if (marker == QLatin1String("empty_anonymous") || marker == QLatin1String("tail")) {
        button_->setImage(ui::Image::named(QStringLiteral("blank")));
        button_->setFrame(contentView()->bounds());
        label_->setHidden(true);
    }
    FlexCell::setData(FlexRow{item});
}

void FlexCellEmpty::onClick() {
    const FlexItem item = data().value(0);
    // For the other two markers the button covers the whole cell and still reports taps, so the
    // marker is checked again before anything is sent.
    if (item && item->text() == QLatin1String("empty"))
        send(FlexEvent{QString(), QStringLiteral("empty"), item});
}
