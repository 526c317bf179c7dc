#include "PhotoSlideshow.h"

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
    if (random)
        random_ = std::move(random);
}

void PhotoSlideshow::shuffle(QList<Photo> &photos, const Random &random) {
    for (qsizetype i = photos.size() - 1; i >= 1; --i) {
        const qsizetype j = qsizetype(random() % std::uint32_t(i + 1));
        photos.swapItemsAt(i, j);
    }
}

QList<UIAsyncImageView *> PhotoSlideshow::imageViews() const {
    QList<UIAsyncImageView *> out;
    for (ui::View *v : subviews())
        if (auto *image = qobject_cast<UIAsyncImageView *>(v))
            out << image;
    return out;
}

void PhotoSlideshow::clear() {
    const QList<ui::View *> views = subviews();
    for (ui::View *v : views)
        v->removeFromSuperviewAndDelete();
    photos_.clear();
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
        insertSubview(image, 0);
        image->LoadImage(photos_[i].url());
    }
}

void PhotoSlideshow::performTransition() {
    const QList<UIAsyncImageView *> views = imageViews();
    if (views.size() < 2 || photos_.isEmpty())
        return;
    static const ui::Transition::Type kinds[] = {ui::Transition::MoveIn, ui::Transition::Push, ui::Transition::Reveal,
                                                 ui::Transition::Fade};
    static const ui::Transition::Subtype sides[] = {ui::Transition::FromLeft, ui::Transition::FromRight,
                                                    ui::Transition::FromTop};
    const ui::Transition::Type kind = kinds[random_() % 4];
    const ui::Transition::Subtype side = kind == ui::Transition::Fade ? ui::Transition::FromRight : sides[random_() % 3];
    layer()->addAnimation(ui::Transition::make(kind, side, kTransitionDuration, ui::AnimationCurve::EaseInOut),
                          QStringLiteral("movie"));
    UIAsyncImageView *bottom = views.first();
    UIAsyncImageView *front = views.last();
    QPointer<PhotoSlideshow> self(this);
    QPointer<UIAsyncImageView> b(bottom), f(front);
    auto swap = [self, b, f](auto &&...) {
        if (self && b && f)
            self->swapAfterLoad(b, f);
    };
    // The swap waits for the bottom picture; a dead address still lets the album move on.
    bottom->LoadImage(bottom->url(), swap, swap);
}

void PhotoSlideshow::swapAfterLoad(UIAsyncImageView *bottom, UIAsyncImageView *front) {
    if (!bottom->superview() || front->superview() != this || photos_.isEmpty() || front->tag() >= photos_.size())
        return;
    const int next = (bottom->tag() + 1) % int(photos_.size());
    front->setTag(next);
    front->LoadImage(photos_[next].url());
    sendSubviewToBack(front);
    bringSubviewToFront(bottom);
    ++steps_;
}
