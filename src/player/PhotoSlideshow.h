#pragma once
// The background slideshow of the player page: the singer's album photos in a shuffled order,
// shown by at most two picture views that take turns. Each step reloads the bottom view's
// picture and, once that load ends, moves the front view on to the next photo and swaps the two
// under a random layer transition of 0.75 s, so over time the pair walks the whole album. An
// album of one photo has one view and never steps. Main thread only.
//
// The live room's slideshow only cross-fades (Fade transitions): a step while the previous fade
// still runs swaps the pictures without starting another one.
//
// On the tall window a flipped copy of the slideshow lies below it (the reflection): a view of
// the caller's with two picture views of its own that follow the steps under the mirrored
// transition.

#include "Photo.h"
#include "View.h"

#include <QList>
#include <QPointer>

#include <cstdint>
#include <functional>

class UIAsyncImageView;

class PhotoSlideshow : public ui::View {
    Q_OBJECT
public:
    using Random = std::function<std::uint32_t()>;
    static constexpr double kTransitionDuration = 0.75;

    explicit PhotoSlideshow(const QRectF &frame = QRectF());
    ~PhotoSlideshow() override;

    enum class Transitions { Mixed, Fade };
    // Mixed (default): a random kind and side each step; Fade: a cross-fade each step.
    void setTransitions(Transitions kinds) { kinds_ = kinds; }
    // The random source of the shuffle and of the transitions (default: the system's).
    void setRandom(Random random);
    // Fisher-Yates in place: for i from count-1 down to 1, swap i with random() mod (i+1).
    static void shuffle(QList<Photo> &photos, const Random &random);

    // Replaces the slideshow by the album's big pictures, shuffled; the first two get views.
    void loadPhotos(const QList<Photo> &bigImages);
    // One step (nothing with fewer than two views or no photos).
    void performTransition();
    // Removes every view and photo (the reflection keeps its views, without pictures).
    void clear();
    // The reflection's view (not owned); its two picture views are made here.
    void setReflection(ui::View *reflection);
    ui::View *reflection() const { return reflection_; }
    QList<UIAsyncImageView *> reflectionViews() const;

    const QList<Photo> &photos() const { return photos_; }
    QList<UIAsyncImageView *> imageViews() const;
    int steps() const { return steps_; }

private:
    static QList<UIAsyncImageView *> pictureViews(const ui::View *holder);
    void swapAfterLoad(UIAsyncImageView *bottom, UIAsyncImageView *front);

    QList<Photo> photos_;
    QPointer<ui::View> reflection_;
    Random random_;
    int steps_ = 0;
    Transitions kinds_ = Transitions::Mixed;
    bool fading_ = false;   // a Fade transition runs (its 0.75 s on the app's clock)
};
