/*
 * Measures text and builds the small views that post rows place by hand. Row heights and label
 * frames both rest on these measures, so a change here shifts the two together. The frame edits
 * change one coordinate or size and keep the rest.
 */
#include "PostRowText.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "TextMeasure.h"
#include "View.h"

#include <algorithm>
#include <cmath>

namespace postrow {

int textWidth(const QString &text, const ui::Font &font) {
    if (text.isEmpty())
        return 0;
    // Rounding up keeps the last letter from being cut: 41.2 points become 42.
    return int(std::ceil(frame::detail::measure(text, font.qfont(), 0, 1e9).width));
}

int labelTextWidth(const ui::Label *label) { return label ? textWidth(label->text(), label->font()) : 0; }

double textHeight(const QString &text, const ui::Font &font, double width) {
    if (text.isEmpty())
        return 0;
    // The box height bounds the measuring work, and the minimum also caps a result that comes out
    // above it.
    return std::min(kTextHeightLimit, frame::detail::measure(text, font.qfont(), width, kTextHeightLimit).height);
}

ui::Image decoration(const QString &name) {
    const ui::Image image = ui::Image::named(name);
    return image.isPlaceholder() ? ui::Image() : image;
}

ui::ImageView *addIcon(ui::View *parent, const QRectF &frame, const QString &name) {
    auto *v = new ui::ImageView(frame);
    v->setImage(ui::Image::named(name));
    v->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The icon takes no touches itself.
    v->setUserInteractionEnabled(false);
    parent->addSubview(v);
    return v;
}

ui::Label *addLabel(ui::View *parent, const QRectF &frame, double size, const QColor &color) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    parent->addSubview(l);
    return l;
}

QString countOrZero(const QString &count) { return count.isEmpty() ? QStringLiteral("0") : count; }

void moveX(ui::View *v, double x) { v->setOrigin(QPointF(x, v->y())); }
void moveY(ui::View *v, double y) { v->setOrigin(QPointF(v->x(), y)); }
void resizeH(ui::View *v, double h) { v->setSize(QSizeF(v->width(), h)); }
void resizeW(ui::View *v, double w) { v->setSize(QSizeF(w, v->height())); }
double right(const ui::View *v) { return v->x() + v->width(); }

}  // namespace postrow
