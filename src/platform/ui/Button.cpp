/*
 * Picks a button's title, colours and images for its current state and shows them through two
 * subviews that are created on demand. The setters store values in maps keyed by state bits and
 * then call stateChanged(), which looks up the values for the current state, fills the label and
 * image view and lets the base class request layout and redraw. layoutSubviews() places the two
 * subviews in a row, while drawRect() paints the background image and the press effects. title_
 * and image_ stay null until there is something to show or a caller asks for them, so code here
 * tests them before use.
 */
#include "Button.h"

#include "ImageView.h"
#include "Label.h"

#include <QPainter>
#include <QRadialGradient>

namespace ui {

Button::Button(const QRectF &frame, ButtonType type) : Control(frame), type_(type) {
    if (type == RoundedRect) {
        setBackgroundColor(Qt::white);
        layer()->setCornerRadius(8);
        layer()->setBorderWidth(1);
        layer()->setBorderColor(QColor(171, 171, 171));
        // Written straight into the map without stateChanged(); the label picks the colour up when
        // titleLabel() creates it and runs stateChanged().
        colors_[ControlStateNormal] = QColor(50, 79, 133);
        colors_[ControlStateHighlighted] = Qt::white;
    } else {
        colors_[ControlStateNormal] = Qt::white;
    }
}

// Tries the exact state first, then the single bits in the order selected, highlighted, disabled,
// and last the normal entry. With entries for 0 and 1 only, state 5 (highlighted and selected)
// misses on 5 and 4 and returns the entry for 1. If normal is missing too, the result is a
// default-constructed T.
template <class T>
T Button::lookup(const QMap<unsigned, T> &map, unsigned state) {
    auto it = map.find(state);
    if (it != map.end())
        return *it;
    if (state & ControlStateSelected) {
        it = map.find(ControlStateSelected);
        if (it != map.end())
            return *it;
    }
    if (state & ControlStateHighlighted) {
        it = map.find(ControlStateHighlighted);
        if (it != map.end())
            return *it;
    }
    if (state & ControlStateDisabled) {
        it = map.find(ControlStateDisabled);
        if (it != map.end())
            return *it;
    }
    return map.value(ControlStateNormal);
}

void Button::setTitle(const QString &title, unsigned state) {
    // A null string removes the entry, so lookups fall back again. An empty but non-null string is
    // stored and found, which blanks the title for that state.
    if (title.isNull())
        titles_.remove(state);
    else
        titles_[state] = title;
    stateChanged();
}
QString Button::titleForState(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(const QColor &color, unsigned state) {
    // Colours have no removal path: an invalid QColor is stored like any other and stops the
    // fallback for that state.
    colors_[state] = color;
    stateChanged();
}
QColor Button::titleColorForState(unsigned state) const { return lookup(colors_, state); }

void Button::setTitleShadowColor(const QColor &color, unsigned state) {
    shadowColors_[state] = color;
    stateChanged();
}

void Button::setImage(const Image &image, unsigned state) {
    // As with titles, a null image removes the entry and restores the fallback.
    if (image.isNull())
        images_.remove(state);
    else
        images_[state] = image;
    stateChanged();
}
Image Button::imageForState(unsigned state) const { return lookup(images_, state); }

void Button::setBackgroundImage(const Image &image, unsigned state) {
    if (image.isNull())
        backgrounds_.remove(state);
    else
        backgrounds_[state] = image;
    stateChanged();
}
Image Button::backgroundImageForState(unsigned state) const { return lookup(backgrounds_, state); }

Label *Button::titleLabel() {
    if (!title_) {
        // title_ has to be set before stateChanged() runs, because stateChanged() calls
        // titleLabel() again and only the non-null pointer ends that recursion. imageView() relies
        // on the same order.
        title_ = new Label;
        title_->setFont(Font::boldSystemFontOfSize(15));
        title_->setTextAlignment(TextAlignment::Center);
        title_->setLineBreakMode(LineBreakMode::TruncateMiddle);
        addSubview(title_);
        stateChanged();
    }
    return title_;
}

ImageView *Button::imageView() {
    if (!image_) {
        image_ = new ImageView;
        image_->setContentMode(ContentMode::Center);
        // Index 0 puts the image view ahead of the title label in the subview order, even when the
        // label was created first.
        insertSubview(image_, 0);
        stateChanged();
    }
    return image_;
}

// Creates the label if there is none yet, so a font set before the title is kept.
void Button::setFont(const Font &font) { titleLabel()->setFont(font); }

void Button::stateChanged() {
    const unsigned s = state();
    const QString t = titleForState(s);
    // Once the label exists it is updated even for an empty title; otherwise it would keep showing
    // the text of the previous state. The image view below follows the same rule.
    if (!t.isEmpty() || title_) {
        Label *l = titleLabel();
        l->setText(t);
        l->setTextColor(titleColorForState(s));
        const QColor sh = lookup(shadowColors_, s);
        l->setShadowColor(sh);
    }
    const Image img = imageForState(s);
    if (!img.isNull() || image_) {
        ImageView *iv = imageView();
        iv->setImage(img);
        // Only an entry stored under exactly the highlighted bit counts as a supplied pressed
        // image and turns the darkening off. An entry for highlighted and selected together does
        // not. The disabled test for the alpha works the same way.
        const bool explicitHighlight = images_.contains(ControlStateHighlighted);
        iv->setDarkened(isHighlighted() && adjustImage_ && !explicitHighlight);
        iv->setAlpha(!isEnabled() && adjustDisabled_ && !images_.contains(ControlStateDisabled) ? 0.5 : 1.0);
    }
    Control::stateChanged();
}

// The proposed size is ignored. Widths add up and the taller item sets the height: a 60 by 18
// title, a 20 by 24 image and content insets of 5 on each side give 90 by 34. A larger background
// image then widens the result in each dimension.
QSizeF Button::sizeThatFits(const QSizeF &) const {
    const unsigned s = state();
    const QString t = titleForState(s);
    const Image img = imageForState(s);
    const Font f = title_ ? title_->font() : Font::boldSystemFontOfSize(15);
    const QSizeF ts = t.isEmpty() ? QSizeF() : f.sizeOfText(t, QSizeF(1e6, 1e6), 1);
    const QSizeF is = img.size();
    QSizeF out(ts.width() + is.width() + contentInsets_.left + contentInsets_.right,
               std::max(ts.height(), is.height()) + contentInsets_.top + contentInsets_.bottom);
    const Image bg = backgroundImageForState(s);
    if (!bg.isNull())
        out = out.expandedTo(bg.size());
    return out;
}

void Button::layoutSubviews() {
    const QRectF content = insetRect(bounds(), contentInsets_);
    const unsigned s = state();
    const Image img = imageForState(s);
    const QSizeF is = img.isNull() ? QSizeF(0, 0) : img.size();
    QSizeF ts(0, 0);
    // Measures the label's own text and font, so the frame matches what the label shows.
    if (title_ && !title_->text().isEmpty())
        ts = title_->font().sizeOfText(title_->text(), QSizeF(1e6, 1e6), 1);
    // Image and title side by side, squeezed to fit, centred as the alignment says.
    const double availTitle = std::max(0.0, content.width() - is.width() - titleInsets_.left - titleInsets_.right);
    // The image keeps its full width and the title gives way. With a content width of 100, an
    // image of 20, a title of 120 and no title insets, the title is cut to 80 and the row fills
    // the content exactly.
    ts.setWidth(std::min(ts.width(), availTitle));
    const double total = is.width() + ts.width();
    // Centre is the starting value and also serves Fill, which has no branch of its own here.
    double x = content.left() + (content.width() - total) / 2;
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Left)
        x = content.left();
    else if (contentHorizontalAlignment() == ContentHorizontalAlignment::Right)
        x = content.right() - total;
    // Gives the top edge for an item of height h. Fill shares the centred default: h of 18 in a
    // content height of 44 starts 13 below the top.
    auto vpos = [&](double h) {
        switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::Top: return content.top();
        case ContentVerticalAlignment::Bottom: return content.bottom() - h;
        default: return content.top() + (content.height() - h) / 2;
        }
    };
    if (image_) {
        QRectF r(x, vpos(is.height()), is.width(), is.height());
        // Horizontal Fill stretches the image over the whole content rect in both directions,
        // while the title keeps its place in the row.
        if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill)
            r = content;
        // Image insets are applied after the row is worked out, so they change the image's frame
        // without moving the title.
        image_->setFrame(insetRect(r, imageInsets_));
    }
    if (title_) {
        QRectF r(x + is.width(), vpos(ts.height()), ts.width(), ts.height());
        title_->setFrame(insetRect(r, titleInsets_));
    }
}

void Button::drawRect(QPainter *painter, const QRectF &rect) {
    // Painted before the background image, so an opaque background covers it. The radius of 8
    // matches the layer's corner radius from the constructor.
    if (type_ == RoundedRect && isHighlighted()) {
        QPainterPath p;
        p.addRoundedRect(rect, 8, 8);
        painter->fillPath(p, QColor(5, 140, 245));
    }
    const Image bg = backgroundImageForState(state());
    if (!bg.isNull()) {
        bg.draw(painter, rect);
        // Without a background stored for the highlighted state, the press is shown by a
        // translucent black layer, alpha 60 of 255, over the normal one.
        if (isHighlighted() && adjustImage_ && !backgrounds_.contains(ControlStateHighlighted)) {
            painter->save();
            painter->setClipRect(rect);
            painter->fillRect(rect, QColor(0, 0, 0, 60));
            painter->restore();
        }
    }
    // Drawn last so the glow lies over the background: a circle of radius 20 at the centre of the
    // rect, fading from alpha 200 to transparent at its edge.
    if (glow_ && isHighlighted()) {
        const QPointF c = rect.center();
        QRadialGradient g(c, 20);
        g.setColorAt(0, QColor(255, 255, 255, 200));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        painter->setBrush(g);
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(c, 20, 20);
    }
}

}  // namespace ui
