/*
 * Draws a row of equal slots for tab items and reports which one was tapped. Items are held by
 * weak pointers, and a change in one repaints the bar. A tap does not move the highlight here: it
 * calls onSelect with the slot's index, and the listener is expected to answer through
 * setSelectedIndex.
 */
#include "TabBar.h"

#include "Label.h"
#include "TabBarItem.h"

#include <QPainter>

namespace ui {

TabBar::TabBar(const QRectF &frame) : View(frame) {}

void TabBar::setItems(const QList<TabBarItem *> &items) {
    items_.clear();
    for (TabBarItem *i : items) {
        items_ << i;
        // With the bar as context object, the connection ends when the bar is destroyed.
        connect(i, &TabBarItem::changed, this, [this] { update(); });
    }
    update();
}

QList<TabBarItem *> TabBar::items() const {
    QList<TabBarItem *> out;
    // An item destroyed since setItems comes out as nullptr, so positions still match the slots.
    for (const auto &i : items_)
        out << i.data();
    return out;
}

void TabBar::touchesEnded(const Touch &touch) {
    const QPointF p = touch.locationInView(this);
    if (items_.isEmpty() || !pointInside(p))
        return;
    // With four items over 320 points each slot is 80 wide, so x = 170 gives slot 2; the clamp
    // keeps the result between 0 and 3.
    const int i = std::clamp(int(p.x() / (width() / items_.size())), 0, int(items_.size()) - 1);
    if (onSelect)
        onSelect(i);
}

void TabBar::drawRect(QPainter *p, const QRectF &rect) {
    if (!background_.isNull())
        background_.draw(p, rect);
    else
        p->fillRect(rect, QColor(30, 30, 30));
    if (items_.isEmpty())
        return;
    const double w = rect.width() / items_.size();
    for (int i = 0; i < items_.size(); ++i) {
        TabBarItem *it = items_[i];
        // The slot of a destroyed item stays blank and the others keep their places.
        if (!it)
            continue;
        const QRectF slot(rect.left() + i * w, rect.top(), w, rect.height());
        const bool sel = i == selected_;
        Image img = sel && !it->selectedImage().isNull() ? it->selectedImage() : it->image();
        if (!img.isNull()) {
            const QSizeF s = img.size();
            // A picture without a title is centred in the slot; with one it starts 4 points down,
            // leaving the bottom to the text.
            const double top = it->title().isEmpty() ? (slot.height() - s.height()) / 2 : 4;
            img.draw(p, QRectF(slot.center().x() - s.width() / 2, slot.top() + top, s.width(), s.height()));
        }
        if (!it->title().isEmpty())
            Label::drawText(p, QRectF(slot.left(), slot.bottom() - 16, slot.width(), 14), it->title(),
                            Font::boldSystemFontOfSize(10), sel ? Qt::white : QColor(150, 150, 150),
                            TextAlignment::Center, 1, LineBreakMode::TruncateTail);
        if (!it->badgeValue().isEmpty()) {
            const Font bf = Font::boldSystemFontOfSize(12);
            // The badge grows with its text but is never narrower than its height of 18. Text 7
            // points wide gives 17, raised to 18, which the 9-point radius makes a circle.
            const double bw = std::max(18.0, bf.sizeOfText(it->badgeValue()).width() + 10);
            const QRectF br(slot.center().x() + 8, slot.top() + 2, bw, 18);
            p->setRenderHint(QPainter::Antialiasing);
            p->setBrush(QColor(230, 30, 30));
            p->setPen(QPen(Qt::white, 1.5));
            p->drawRoundedRect(br, 9, 9);
            Label::drawText(p, br, it->badgeValue(), bf, Qt::white, TextAlignment::Center, 1, LineBreakMode::Clip);
        }
    }
}

}  // namespace ui
