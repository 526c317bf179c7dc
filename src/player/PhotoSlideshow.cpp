/*
 * Shows a shuffled album through two stacked picture views whose order in subviews() is the
 * slideshow's state: the first is the hidden bottom, the last the visible front. loadPhotos builds
 * the pair, and each view's tag is the index of its photo in photos_. performTransition starts the
 * animation and reloads the bottom view; when that load ends, swapAfterLoad gives the front view
 * its next photo and exchanges their places. The reflection's own pair is turned in the same step,
 * without waiting for the load.
 */
#include "PhotoSlideshow.h"

#include "Scheduler.h"
#include "Transition.h"
#include "UIAsyncImageView.h"

#include <QPointer>
#include <QRandomGenerator>

namespace {
constexpr int kLoadStyle = UIAsyncImageView::StyleCropMiddle | UIAsyncImageView::StyleDirect;
}

PhotoSlideshow::PhotoSlideshow(const QRectF &frame) : ui::View(frame) {
    random_ = [] { return QRandomGenerator::global()->generate(); };
    setClipsToBounds(true);
}

PhotoSlideshow::~PhotoSlideshow() = default;

void PhotoSlideshow::setRandom(Random random) {
    // An empty function is ignored, so random_ can be called without a check.
    if (random)
        random_ = std::move(random);
}

void PhotoSlideshow::shuffle(QList<Photo> &photos, const Random &random) {
    // With [A, B, C] and the random values 5 and 2: i = 2 gives j = 5 % 3 = 2 and nothing moves,
    // then i = 1 gives j = 2 % 2 = 0 and the result is [B, A, C]. Lists of none or one draw no
    // value.
    for (qsizetype i = photos.size() - 1; i >= 1; --i) {
        const qsizetype j = qsizetype(random() % std::uint32_t(i + 1));
        photos.swapItemsAt(i, j);
    }
}

QList<UIAsyncImageView *> PhotoSlideshow::pictureViews(const ui::View *holder) {
    QList<UIAsyncImageView *> out;
    if (holder)
        for (ui::View *v : holder->subviews())
            if (auto *image = qobject_cast<UIAsyncImageView *>(v))
                out << image;
    return out;
}

QList<UIAsyncImageView *> PhotoSlideshow::imageViews() const { return pictureViews(this); }

QList<UIAsyncImageView *> PhotoSlideshow::reflectionViews() const { return pictureViews(reflection_); }

void PhotoSlideshow::setReflection(ui::View *reflection) {
    reflection_ = reflection;
    // A view that already holds picture views keeps them, so setting the same reflection again
    // adds no second pair.
    if (!reflection || !reflectionViews().isEmpty())
        return;
    reflection->setClipsToBounds(true);
    for (int i = 0; i < 2; ++i) {
        auto *image = new UIAsyncImageView(reflection->bounds());
        image->enableHighlight(false);
        image->setUserInteractionEnabled(false);
        image->setImageLoadStype(kLoadStyle);
        reflection->addSubview(image);
    }
}

void PhotoSlideshow::clear() {
    // The loop runs over its own copy, because removing a view changes the list of subviews.
    const QList<ui::View *> views = subviews();
    for (ui::View *v : views)
        v->removeFromSuperviewAndDelete();
    photos_.clear();
    for (UIAsyncImageView *image : reflectionViews())
        image->setImage(ui::Image());
}

void PhotoSlideshow::loadPhotos(const QList<Photo> &bigImages) {
    clear();
    photos_ = bigImages;
    shuffle(photos_, random_);
    for (int i = 0; i < 2 && i < photos_.size(); ++i) {
        auto *image = new UIAsyncImageView(bounds());
        image->enableHighlight(false);
        image->setUserInteractionEnabled(false);
        image->setImageLoadStype(kLoadStyle);
        image->setTag(i);
        // Inserting at 0 puts the second view beneath the first, so photo 0 is in front and photo
        // 1 waits below.
        insertSubview(image, 0);
        image->LoadImage(photos_[i].url());
    }
    // The second mirrored view lies on top, so it gets the photo that the front view shows.
    const QList<UIAsyncImageView *> mirrored = reflectionViews();
    if (!photos_.isEmpty() && mirrored.size() > 1)
        mirrored[1]->LoadImage(photos_[0].url());
}

void PhotoSlideshow::performTransition() {
    const QList<UIAsyncImageView *> views = imageViews();
    if (views.size() < 2 || photos_.isEmpty())
        return;
    static const ui::Transition::Type kinds[] = {ui::Transition::MoveIn, ui::Transition::Push, ui::Transition::Reveal,
                                                 ui::Transition::Fade};
    static const ui::Transition::Subtype sides[] = {ui::Transition::FromLeft, ui::Transition::FromRight,
                                                    ui::Transition::FromTop};
    const bool fadeOnly = kinds_ == Transitions::Fade;
    const ui::Transition::Type kind = fadeOnly ? ui::Transition::Fade : kinds[random_() % 4];
    // A fade draws no side, so a mixed step uses one random value for a fade and two for the other
    // kinds.
    const ui::Transition::Subtype side = kind == ui::Transition::Fade ? ui::Transition::FromRight : sides[random_() % 3];
    // While a fade runs only the animation is skipped; the swap below still takes place.
    if (!fadeOnly || !fading_) {
        layer()->addAnimation(ui::Transition::make(kind, side, kTransitionDuration, ui::AnimationCurve::EaseInOut),
                              QStringLiteral("movie"));
        if (fadeOnly) {
            fading_ = true;
            QPointer<PhotoSlideshow> self(this);
            fnd::Scheduler::instance().afterDelay(this, kTransitionDuration, [self] {
                if (self)
                    self->fading_ = false;
            });
        }
    }
    UIAsyncImageView *bottom = views.first();
    UIAsyncImageView *front = views.last();
    QPointer<PhotoSlideshow> self(this);
    // clear() may delete the views while the picture loads, hence the guarded pointers.
    QPointer<UIAsyncImageView> b(bottom), f(front);
    auto swap = [self, b, f](auto &&...) {
        if (self && b && f)
            self->swapAfterLoad(b, f);
    };
    // The swap waits for the bottom picture; a dead address still lets the album move on.
    bottom->LoadImage(bottom->url(), swap, swap);

    // The reflection turns the same way, upside down: what comes from the top comes from below.
    const QList<UIAsyncImageView *> mirrored = reflectionViews();
    if (mirrored.isEmpty())
        return;
    reflection_->layer()->addAnimation(
        ui::Transition::make(kind, side == ui::Transition::FromTop ? ui::Transition::FromBottom : side, kTransitionDuration,
                             ui::AnimationCurve::EaseInOut),
        QStringLiteral("movie"));
    mirrored.first()->LoadImage(bottom->url());
    // Raising it makes it the last subview, so the next step finds the other mirrored view first.
    reflection_->bringSubviewToFront(mirrored.first());
}

void PhotoSlideshow::swapAfterLoad(UIAsyncImageView *bottom, UIAsyncImageView *front) {
    // The load may end after the album has changed: both views must still be attached and the tag
    // must still fit photos_.
    if (!bottom->superview() || front->superview() != this || photos_.isEmpty() || front->tag() >= photos_.size())
        return;
    // With 4 photos, front tag 0 and bottom tag 1, next is 2: photo 1 comes to the front and photo
    // 2 loads behind it. From tag 3 it wraps to 0.
    const int next = (bottom->tag() + 1) % int(photos_.size());
    front->setTag(next);
    front->LoadImage(photos_[next].url());
    sendSubviewToBack(front);
    bringSubviewToFront(bottom);
    ++steps_;
}
