#pragma once
// The room's transparent overlay on which gifts pop up: the gift's big picture appears at a
// random place, grows from a fifth of its size while it fades in, stays for the gift's play time,
// then shrinks and fades out. Precious gifts show over a dimmed room with a "<sender>赠送" caption;
// ordinary ones on a layer of their own without dimming. Each layer keeps at most 20 gifts: a
// twenty-first starts the oldest one's removal at once. Plays no sound.

#include "View.h"

#include <functional>
#include <vector>

class Gift;

class GiftAnimationView : public ui::View {
    Q_OBJECT
public:
    static constexpr int kMaxPerLayer = 20;
    static constexpr double kCheapWidth = 320;
    static constexpr double kBottomGap = 50;
    static constexpr double kCaptionHeight = 16;

    explicit GiftAnimationView(const QRectF &frame = QRectF());
    ~GiftAnimationView() override;

    void showGiftAnimation(Gift &gift, const QString &userName, const QString &toUserName, bool isOnmic);
    void showGiftAnimation(Gift &gift, const QString &userName, const QString &toUserName);
    // Places `view` on `layer` (listed in `array`) and animates it; it goes after `time` seconds.
    void showImageView(ui::View *layer, ui::View *view, std::vector<ui::View *> &array, int time);
    void hideImageView(ui::View *view);

    ui::View *cheapView() const { return cheapView_; }
    ui::View *expensiveView() const { return expensiveView_; }
    const std::vector<ui::View *> &cheapArray() const { return cheapArray_; }
    const std::vector<ui::View *> &expensiveArray() const { return expensiveArray_; }

    // A uniform random integer in [0, bound) for bound > 0 (tests pin it).
    std::function<int(int bound)> randomBelow;
    // A random offset below `room`; no room (a picture as large as its layer or larger) places
    // it at 0.
    int randomOffset(double room) const;

private:
    void cancelRemoval(ui::View *view);

    ui::View *cheapView_ = nullptr;
    ui::View *expensiveView_ = nullptr;
    std::vector<ui::View *> cheapArray_;
    std::vector<ui::View *> expensiveArray_;
};
