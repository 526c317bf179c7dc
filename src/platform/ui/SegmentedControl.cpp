/*
 * Draws equal-width titled segments and turns a finished touch into a selection. The touch is
 * matched to a segment by the same even split of the width that drawing uses. The new selection is
 * stored before value changed is sent, so targets read the updated index.
 */
#include "SegmentedControl.h"

#include "Label.h"

#include <QPainter>

namespace ui {

// Each title gets 60 points, with room for at least one: three titles give 180 x 29, none gives 60
// x 29.
SegmentedControl::SegmentedControl(const QStringList &items)
    : Control(QRectF(0, 0, std::max<qsizetype>(1, items.size()) * 60, 29)), titles_(items) {}

void SegmentedControl::insertSegmentWithTitle(const QString &title, int index) {
    // With two titles, index 9 appends and -1 puts the title first.
    titles_.insert(std::clamp(index, 0, int(titles_.size())), title);
    update();
}

void SegmentedControl::endTracking(const Touch &touch) {
    if (!isTouchInside() || titles_.isEmpty())
        return;
    // With three titles over 180 points, x = 130 gives 130 / 60 = 2. The clamp keeps x = 180,
    // which would give 3, on segment 2. The check for no titles above also prevents a division by
    // zero.
    const int i = std::clamp(int(touch.locationInView(this).x() / (width() / titles_.size())), 0, int(titles_.size()) - 1);
    if (i != selected_ || momentary_) {
        selected_ = momentary_ ? kNoSegment : i;
        update();
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

void SegmentedControl::drawRect(QPainter *p, const QRectF &rect) {
    if (titles_.isEmpty())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the 1-point outline wholly inside the rectangle.
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(tint_, 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(r, 4, 4);
    const double w = r.width() / titles_.size();
    for (int i = 0; i < titles_.size(); ++i) {
        const QRectF seg(r.left() + i * w, r.top(), w, r.height());
        if (i == selected_) {
            // The clip stops the square fill of the first or last segment from covering the
            // rounded corners.
            QPainterPath clip;
            clip.addRoundedRect(r, 4, 4);
            p->save();
            p->setClipPath(clip);
            p->fillRect(seg, tint_);
            p->restore();
        }
        if (i > 0)
            p->drawLine(QPointF(seg.left(), seg.top()), QPointF(seg.left(), seg.bottom()));
        Label::drawText(p, seg, titles_[i], Font::systemFontOfSize(13), i == selected_ ? Qt::white : tint_,
                        TextAlignment::Center, 1, LineBreakMode::TruncateTail);
    }
    p->restore();
}

}  // namespace ui
