/*
 * Lays out one chat row from data measured beforehand and opens the sender's page when the face is
 * touched. New row data and a new frame both lead to setupInternalData, which places the time
 * text, the face and the bubble, in that order, because the bubble's position is taken from the
 * face. The text is not measured here: its size comes with the row data, taken on a template cell
 * of this same class, so a change to the frames or font in the constructor changes the table's row
 * heights too.
 */
#include "UIQuellTableViewCell.h"

#include "Font.h"
#include "Image.h"
#include "KBaseViewController.h"
#include "KUIControl.h"
#include "Label.h"
#include "ScreenCommon.h"
#include "UIAsyncImageView.h"
#include "Window.h"

#include <cmath>

namespace {
constexpr double kFaceSize = 45;
}

UIQuellTableViewCell::UIQuellTableViewCell() : ui::TableViewCell(StyleDefault, QString::fromLatin1(kReuseIdentifier)) {
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyleNone);
    ui::View *content = contentView();
    // The bubble's frame around the text: these margins carry over to every measured size.
    quellView_ = new KUIControl(QRectF(0, 0, 60, 40));
    quellView_->setUserInteractionEnabled(false);
    content->addSubview(quellView_);
    // Inside the 60 by 40 bubble this leaves 18 on the left, 12 on the right and 10 above and
    // below. The table's reloadData takes its height margin from these two frames.
    contentLabel_ = new ui::Label(QRectF(18, 10, 30, 20));
    contentLabel_->setFont(ui::Font::systemFontOfSize(14));
    // Zero lifts the line limit; without it longer text would be measured and drawn as a single
    // line.
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setBackgroundColor(Qt::transparent);
    quellView_->addSubview(contentLabel_);
    faceImageView_ = new UIAsyncImageView(QRectF(0, 0, kFaceSize, kFaceSize));
    faceImageView_->addTarget(this, [this](ui::Control *) { onFaceClick(); }, ui::ControlEventTouchUpInside);
    content->addSubview(faceImageView_);
    headerLabel_ = new ui::Label(QRectF(0, 8, 100, 22));
    headerLabel_->setFont(ui::Font::systemFontOfSize(12));
    headerLabel_->setTextColor(Qt::white);
    headerLabel_->setTextAlignment(ui::TextAlignment::Center);
    content->addSubview(headerLabel_);
}

void UIQuellTableViewCell::setDataInternal(const NSQuellDataInternal &data) {
    data_ = data;
    setupInternalData();
}

void UIQuellTableViewCell::setFrame(const QRectF &frame) {
    ui::TableViewCell::setFrame(frame);
    setupInternalData();
}

void UIQuellTableViewCell::setupInternalData() {
    // A frame can be set before any data has come. headerLabel_ is the last view the constructor
    // builds, so once it exists the others do too.
    if (!data_.data || !headerLabel_)
        return;
    const NSQuellData &d = *data_.data;
    const double w = width();
    if (!data_.header.isEmpty()) {
        headerLabel_->setHidden(false);
        headerLabel_->setText(data_.header);
        headerLabel_->layer()->setCornerRadius(4);
        headerLabel_->setBackgroundColor(QColor::fromRgbF(127 / 255.0, 127 / 255.0, 127 / 255.0, 0.4));
        // Rounded up, plus 9 on each side: text 61.2 wide gives 80, which in a cell 320 wide
        // starts at 120.
        const double textWidth = std::ceil(headerLabel_->sizeThatFits(QSizeF(w, 2000)).width()) + 18;
        const QRectF f = headerLabel_->frame();
        headerLabel_->setFrame(QRectF(w / 2 - textWidth / 2, f.y(), textWidth, f.height()));
    } else {
        headerLabel_->setHidden(true);
    }

    const bool other = d.type == 1;
    // In a cell 320 wide the user's own face starts at 265 and ends at 310, the same 10 from the
    // edge as the other party's. Under a time text the face moves down to 40, clear of the label
    // that ends at 30.
    const QRectF face(other ? 10 : w - 55, data_.header.isEmpty() ? 0 : 40, kFaceSize, kFaceSize);
    faceImageView_->setFrame(face);
    faceImageView_->setImageLoadStype(UIAsyncImageView::StyleShadow);
    faceImageView_->layer()->setCornerRadius(4);
    faceImageView_->layer()->setShadowColor(Qt::black);
    faceImageView_->layer()->setShadowOffset(QPointF(0, 1));
    faceImageView_->layer()->setShadowOpacity(0.4);
    faceImageView_->layer()->setShadowRadius(0.5);
    faceImageView_->LoadImage(d.faceImageViewURL);
    faceImageView_->setHighlighted(false);

    const QRectF bubble = quellView_->frame();
    const QRectF label = contentLabel_->frame();
    // The side margins are the difference between the two current frames, 30 as built, and the
    // frames set below keep that difference when the cell is reused. Text 100 wide gives a bubble
    // of 130; text 10 wide would give 40 and is raised to 45.
    const double bw = std::max(45.0, data_.labelSize.width() + (bubble.width() - label.width()));
    const double bh = std::max(kFaceSize + 6, data_.labelSize.height() + (bubble.height() - label.height()));
    // The bubble touches the face: to its right for the other party, ending at its left edge for
    // the user.
    const double bx = other ? face.x() + face.width() : face.x() - bw;
    quellView_->setFrame(QRectF(bx, face.y() - 3, bw, bh));
    // The text keeps its margins inside the bubble: the side margins as laid out, centred.
    const double marginX = label.x();
    contentLabel_->setFrame(QRectF(marginX, (bh - data_.labelSize.height()) / 2, bw - (bubble.width() - label.width()),
                                   data_.labelSize.height()));
    contentLabel_->setText(d.text);
    // At the minimum width the label is wider than a short text, so the user's own single line is
    // set right, towards the face. Longer texts read from the left on both sides.
    contentLabel_->setTextAlignment(!other && data_.isSingleLine ? ui::TextAlignment::Right : ui::TextAlignment::Left);

    const ui::Image normal = ui::Image::named(other ? QStringLiteral("quellSomeone") : QStringLiteral("quellMine"));
    const ui::Image high = ui::Image::named(other ? QStringLiteral("quellSomeone_high") : QStringLiteral("quellSomeme_high"));
    // The stretchable form lets one picture serve bubbles of any size.
    quellView_->setImage(normal.stretchable(19, 31), ui::ControlStateNormal);
    quellView_->setImage(high.stretchable(19, 31), ui::ControlStateHighlighted);
}

void UIQuellTableViewCell::onFaceClick() {
    // customObj is what gets passed on as the uid, so without it there is no page to open, and a
    // cell outside a window has no controller to start from.
    if (!data_.data || data_.data->customObj.isEmpty() || !window())
        return;
    auto *screen = qobject_cast<KBaseViewController *>(common::topController(window()->rootViewController()));
    // Nothing happens when the top controller is of another class, since only KBaseViewController
    // offers this push.
    if (screen)
        screen->pushUserZoneViewWithUid(data_.data->customObj);
}
