/*
 * Keeps a row of views on a bar, placing them left to right in two passes and painting the bar
 * behind them. Two weak lists carry the state: items_ is what the bar shows now, in order, and
 * held_ gathers what setItems has been given, so the destructor can find items that were taken
 * off. setItems changes the lists and the subviews, then asks for a layout, and layoutSubviews
 * computes the frames later. A change of style or tint goes through retint, which makes the items
 * read their colours again.
 */
#include "Toolbar.h"

#include "BarButtonItem.h"
#include "WeakRef.h"

#include <QPainter>

namespace ui {
namespace {
constexpr double kMargin = 12, kGap = 10;
}

Toolbar::Toolbar(const QRectF &frame)
    : View(QRectF(frame.topLeft(), QSizeF(frame.width() > 0 ? frame.width() : 320, frame.height() > 0 ? frame.height() : kHeight))) {}

// Items still on a bar have a superview and are passed over here; the weak pointers skip the ones
// already deleted elsewhere.
Toolbar::~Toolbar() {
    for (const QPointer<View> &v : held_)
        if (v && !v->superview())
            delete v.data();
}

QList<View *> Toolbar::items() const { return liveObjects(items_); }

void Toolbar::setItems(const QList<View *> &items, bool animated) {
    // An item that has since moved to another parent is left there, as only views whose superview
    // is this bar are taken off.
    for (const QPointer<View> &v : items_)
        if (v && !items.contains(v) && v->superview() == this)
            v->removeFromSuperview();
    items_.clear();
    for (View *v : items) {
        if (!v)
            continue;
        items_ << v;
        if (!held_.contains(v))
            held_ << v;
        // An item that stays on the bar is not added again, so it does not fade in a second time.
        if (v->superview() != this) {
            addSubview(v);
            if (animated && !View::animationsInstant()) {
                v->setAlpha(0);
                View::animate(0.3, [v] { v->setAlpha(1); });
            }
        }
    }
    held_.removeAll(nullptr);
    setNeedsLayout();
}

void Toolbar::setBarStyle(BarStyle s) {
    style_ = s;
    retint();
}

void Toolbar::setTintColor(const QColor &c) {
    tint_ = c;
    retint();
}

void Toolbar::retint() {
    for (View *v : items())
        v->didMoveToSuperview();   // bar items take their colours from the bar
    update();
}

void Toolbar::layoutSubviews() {
    const QList<View *> list = items();
    if (list.isEmpty())
        return;
    auto bar = [&](int i) { return qobject_cast<BarButtonItem *>(list[i]); };
    auto isSpace = [&](int i) { return bar(i) && bar(i)->isSpace(); };
    // No gap next to a space: the space is the gap.
    auto gapBefore = [&](int i) { return i > 0 && !isSpace(i) && !isSpace(i - 1) ? kGap : 0.0; };
    // Fixed widths first, then the flexible spaces share the rest.
    QList<double> widths;
    double used = 2 * kMargin;
    int flexible = 0;
    for (int i = 0; i < list.size(); ++i) {
        double w;
        if (bar(i) && bar(i)->isFlexibleSpace()) {
            w = 0;
            ++flexible;
        } else if (bar(i)) {
            w = bar(i)->sizeThatFits(QSizeF()).width();
        } else {
            w = list[i]->bounds().width() > 0 ? list[i]->bounds().width() : 30;
        }
        widths << w;
        used += w + gapBefore(i);
    }
    // A 320-point bar with a flexible space between two 50-point buttons has used = 24 + 50 + 50 =
    // 124, so the space gets 196. The second button then starts at 12 + 50 + 196 = 258 and ends at
    // 308, the right margin. An overfull bar gives its spaces 0.
    const double share = flexible ? std::max(0.0, width() - used) / flexible : 0;
    double x = kMargin;
    for (int i = 0; i < list.size(); ++i) {
        View *v = list[i];
        x += gapBefore(i);
        const double w = bar(i) && bar(i)->isFlexibleSpace() ? share : widths[i];
        const double h = bar(i) ? 30 : (v->bounds().height() > 0 ? v->bounds().height() : 30);
        v->setFrame(QRectF(x, (height() - h) / 2, w, h));
        x += w;
    }
}

void Toolbar::drawRect(QPainter *p, const QRectF &rect) {
    if (!background_.isNull()) {
        background_.draw(p, rect);
        return;
    }
    switch (style_) {
    case BarStyleDefault:
        p->fillRect(rect, translucent_ ? QColor(247, 247, 247, 230) : QColor(247, 247, 247));
        p->fillRect(QRectF(rect.left(), rect.top(), rect.width(), 0.5), QColor(178, 178, 178));
        break;
    default:
        p->fillRect(rect, isTranslucent() ? QColor(0, 0, 0, 150) : QColor(Qt::black));
        p->fillRect(QRectF(rect.left(), rect.top(), rect.width(), 0.5), QColor(60, 60, 60));
        break;
    }
}

}  // namespace ui
