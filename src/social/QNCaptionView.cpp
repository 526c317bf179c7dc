/*
 * Draws a photo's caption in white on a dark strip and works out how tall the strip must be. The
 * caption is read once, at construction, so a later change to the photo's caption doesn't show
 * here.
 */
#include "QNCaptionView.h"

#include "Font.h"
#include "Label.h"
#include "QNPhoto.h"

#include <cmath>

namespace {
constexpr double kPadding = 10;
}

QNCaptionView::QNCaptionView(QNPhoto *photo) : ui::View(QRectF(0, 0, 320, 44)), photo_(photo) {
    setOpaque(false);
    setBackgroundColor(QColor(0, 0, 0, int(0.6 * 255)));
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    setupCaption();
}

void QNCaptionView::setupCaption() {
    label_ = new ui::Label(QRectF(kPadding, 0, width() - 2 * kPadding, height()));
    label_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    label_->setOpaque(false);
    label_->setBackgroundColor(Qt::transparent);
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    label_->setNumberOfLines(3);
    label_->setTextColor(Qt::white);
    label_->setShadowColor(Qt::black);
    label_->setShadowOffset(QPointF(1, 1));
    label_->setFont(ui::Font::systemFontOfSize(17));
    // Null and empty differ: a null caption becomes a space and is measured as text, while an
    // empty one stays empty and gets the fixed height of 20 in sizeThatFits.
    const QString caption = photo_ ? photo_->caption() : QString();
    // A single space keeps the strip's height when the photo has no caption.
    label_->setText(caption.isNull() ? QStringLiteral(" ") : caption);
    addSubview(label_);
}

QString QNCaptionView::text() const { return label_->text(); }

QSizeF QNCaptionView::sizeThatFits(const QSizeF &size) const {
    if (label_->text().isEmpty())
        return QSizeF(size.width(), 20);
    const ui::Font font = label_->font();
    const QSizeF box(size.width() - 2 * kPadding, font.lineHeight() * 3);
    // The text is measured in the width that layoutSubviews gives the label. A strip 320 wide
    // leaves 300 for the text; a text 40.3 high gives 41 + 20 = 61.
    const QSizeF text = font.sizeOfText(label_->text(), box, 3, ui::LineBreakMode::WordWrap);
    return QSizeF(size.width(), std::ceil(text.height()) + 2 * kPadding);
}

void QNCaptionView::layoutSubviews() {
    label_->setFrame(QRectF(kPadding, 0, width() - 2 * kPadding, height()));
}
