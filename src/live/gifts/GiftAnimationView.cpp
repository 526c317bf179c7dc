/*
 * Pops gift pictures up at random spots over a room, lets them stand for their play time and fades
 * them out again, without taking touches. Precious gifts go with a caption onto a dimmed layer,
 * the others onto a plain one. Each layer has an array of the views standing on it, oldest first,
 * which caps their number. A view is shown, gets a delayed removal under a shared tag, and leaves
 * its array as soon as its hiding starts.
 */
#include "GiftAnimationView.h"

#include "Font.h"
#include "Gift.h"
#include "Image.h"
#include "Label.h"
#include "Scheduler.h"
#include "UIAsyncImageView.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {
// Scheduling and cancelling must use the same tag, or a pending removal would not be found.
const QString kRemovalTag = QStringLiteral("hideImageView");
constexpr double kStartScale = 0.2;
constexpr double kAppear = 0.5;
}  // namespace

GiftAnimationView::GiftAnimationView(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
    randomBelow = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
    const double w = frame.width(), h = frame.height();
    expensiveView_ = new ui::View(QRectF(0, 0, w, h));
    expensiveView_->setBackgroundColor(Qt::transparent);
    expensiveView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    expensiveView_->setHidden(true);
    auto *dim = new ui::View(QRectF(0, 0, w, h));
    dim->setBackgroundColor(Qt::black);
    dim->setAlpha(0.55);
    dim->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    expensiveView_->addSubview(dim);
    addSubview(expensiveView_);
    cheapView_ = new ui::View(QRectF(0, h / 2, kCheapWidth, h / 2));
    cheapView_->setBackgroundColor(Qt::transparent);
    addSubview(cheapView_);
}

GiftAnimationView::~GiftAnimationView() {
    // The gift views are our subviews and go with us; their pending removals must not outlive
    // them.
    for (ui::View *v : cheapArray_)
        cancelRemoval(v);
    for (ui::View *v : expensiveArray_)
        cancelRemoval(v);
    cheapArray_.clear();
    expensiveArray_.clear();
}

void GiftAnimationView::showGiftAnimation(Gift &gift, const QString &userName, const QString &toUserName) {
    showGiftAnimation(gift, userName, toUserName, false);
}

void GiftAnimationView::showGiftAnimation(Gift &gift, const QString &userName, const QString &, bool) {
    // A gift without a size leaves before either layer is touched, so the dimming never appears
    // for it.
    if (gift.width <= 0 || gift.height <= 0)
        return;
    // A picture never outgrows the room it pops up in: a message's size is outside input, and a
    // picture of 10,000 points would be drawn at that size.
    const double w = std::min<double>(gift.width, bounds().width());
    const double h = std::min<double>(gift.height, bounds().height());
    cheapView_->setFrame(QRectF(0, 0, kCheapWidth, bounds().height()));

    auto *container = new ui::View(QRectF(0, 0, w, h));
    container->setBackgroundColor(Qt::transparent);
    container->setClipsToBounds(true);
    container->setUserInteractionEnabled(false);
    auto *picture = new UIAsyncImageView(QRectF(0, 0, w, h));
    picture->setBackgroundColor(Qt::transparent);
    picture->LoadImage(gift.getGiftImageUrlByGid(gift.gid, 1), ui::Image::named(QStringLiteral("purcharse_gift_default")));
    container->addSubview(picture);

    if (gift.ifprecious != 0) {
        expensiveView_->setHidden(false);
        auto *caption = new ui::Label(QRectF(0, h, w, kCaptionHeight));
        caption->setText(QStringLiteral("%1赠送").arg(userName));
        caption->setFont(ui::Font::systemFontOfSize(15));
        caption->setTextColor(Qt::white);
        caption->setBackgroundColor(Qt::transparent);
        caption->setTextAlignment(ui::TextAlignment::Center);
        container->addSubview(caption);
        // The container clips its content, so it must grow by the caption's height or the caption
        // below the picture would be cut off.
        container->setFrame(QRectF(0, 0, w, h + kCaptionHeight));
        if (gift.playtime == 0)
            gift.playtime = 3.0f;
        showImageView(expensiveView_, container, expensiveArray_, int(gift.playtime));
    } else {
        // The raised time is written back into the caller's gift. Fractions are dropped on the way
        // to `showImageView`: 4.7 stands for 4 seconds.
        if (gift.playtime < 3)
            gift.playtime = 3.0f;
        showImageView(cheapView_, container, cheapArray_, int(gift.playtime));
    }
}

// Picks a whole offset that keeps a picture inside its layer. A layer 320 wide and a picture 100
// wide leave 220, so offsets run from 0 to 219; with no room left the result is 0. The clamp holds
// even if a replaced `randomBelow` returns a number out of range.
int GiftAnimationView::randomOffset(double room) const {
    const int bound = int(std::floor(room));
    return bound > 0 && randomBelow ? std::clamp(randomBelow(bound), 0, bound - 1) : 0;
}

void GiftAnimationView::showImageView(ui::View *layer, ui::View *view, std::vector<ui::View *> &array, int time) {
    // A full layer gives up its oldest view first. Hiding takes it out of the array at once, so
    // the new view fits under the cap while the old one is still fading.
    if (int(array.size()) >= kMaxPerLayer) {
        ui::View *oldest = array.front();
        cancelRemoval(oldest);
        hideImageView(oldest);
    }
    const QSizeF size = view->bounds().size();
    const int x = randomOffset(layer->bounds().width() - size.width());
    const int y = randomOffset(layer->bounds().height() - kBottomGap - size.height());
    // Turns the offset into a centre: offset 40 and width 101 give 40 + 50 = 90. Scaling works
    // around the centre, so the picture grows in place.
    view->setCenter(QPointF(x + std::floor(size.width() / 2), y + std::floor(size.height() / 2)));
    layer->addSubview(view);
    array.push_back(view);
    // The start state has to be set before the animation, which then runs from transparent and one
    // fifth size to full.
    view->setAlpha(0);
    view->setTransform(QTransform::fromScale(kStartScale, kStartScale));

    QPointer<GiftAnimationView> self(this);
    QPointer<ui::View> target(view);
    ui::View::animate(kAppear, 0, ui::AnimationOptionCurveEaseIn, [view] {
        view->setAlpha(1);
        view->setTransform(QTransform());
    }, [self, target, time](bool) {
        if (!self || !target)
            return;
        // The time counts from the end of the appearing, so a 3 second gift is on screen for about
        // 4 seconds with both half-second animations. The weak pointers cover a view or owner
        // deleted in the meantime.
        fnd::afterDelay(target, time, [self, target] {
            if (self && target)
                self->hideImageView(target);
        }, kRemovalTag);
    });
}

void GiftAnimationView::cancelRemoval(ui::View *view) { fnd::cancelPrevious(view, kRemovalTag); }

void GiftAnimationView::hideImageView(ui::View *view) {
    // The view may be in either array, so both are searched; one that is in neither is simply
    // faded out.
    for (std::vector<ui::View *> *array : {&cheapArray_, &expensiveArray_}) {
        auto it = std::find(array->begin(), array->end(), view);
        if (it != array->end())
            array->erase(it);
    }
    QPointer<GiftAnimationView> self(this);
    QPointer<ui::View> target(view);
    ui::View::animate(kAppear, 0, ui::AnimationOptionCurveEaseIn, [view] {
        view->setTransform(QTransform::fromScale(kStartScale, kStartScale));
        view->setAlpha(0);
    }, [self, target](bool) {
        // The view is deleted only after the fade, since the animation still works on it.
        if (target)
            target->removeFromSuperviewAndDelete();
        // Checked when the fade ends, not when it starts: a precious gift that arrived meanwhile
        // is in the array and keeps the dimmed layer visible.
        if (self && self->expensiveArray_.empty())
            self->expensiveView_->setHidden(true);
    });
}
