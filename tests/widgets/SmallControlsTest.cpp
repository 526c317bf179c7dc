// Tab strip, per-state control, progress bar and slider with flags.
#include "Button.h"
#include "FlagView.h"
#include "HatRefreshHeadView.h"
#include "Image.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "KUIControl.h"
#include "KUISlider.h"
#include "Label.h"
#include "Slider.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

namespace {

// Keeps the indexes in the order they arrive, so a test can check how often the strip reported a
// tap as well as which tab it named.
struct StripListener : QObject, HatRefreshHeadDelegate {
    QList<int> indexes;
    void HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) override { indexes << index; }
};

TEST(HatStrip, TwoButtonsWithAFourPointUnderline) {
    // Has to live until the end of the test: the underline's place is read straight after the tap,
    // with no wait for a movement to finish.
    wt::InstantAnimations instant;
    // The underline's height and its y of 36 below both follow from this picture being 4 points
    // high, so the test stops here if it is not.
    ASSERT_EQ(ui::Image::named("weibo_hat_button_buttom").size().height(), 4);
    ui::Window window(QRectF(0, 0, 320, 100));
    auto *strip = new HatRefreshHeadView(QRectF(0, 0, 320, 40));
    strip->setBackgroundColor(Qt::white);
    window.addSubview(strip);
    auto *a = new ui::Button, *b = new ui::Button;
    a->setTitle(QString::fromUtf8("最新"));
    b->setTitle(QString::fromUtf8("最热"));
    a->setTitleColor(Qt::darkGray);
    b->setTitleColor(Qt::darkGray);
    strip->setItems({a, b});
    strip->setUp();
    // The tabs share the width with a gap of 1 point: (320 - 1) / 2 = 159.5, and the second starts
    // at 160.5. In height 2 points stay free above and below, 40 - 4 = 36.
    EXPECT_EQ(a->frame(), QRectF(0, 2, 159.5, 36));
    EXPECT_EQ(b->frame(), QRectF(160.5, 2, 159.5, 36));
    const QRectF line = strip->downImgView()->frame();
    // The underline is 80% of a tab wide, 0.8 * 159.5 = 127.6, which leaves 15.95 on either side
    // of it under the first tab.
    EXPECT_NEAR(line.x(), 15.95, 1e-9);
    EXPECT_EQ(line.y(), 36);
    EXPECT_NEAR(line.width(), 127.6, 1e-9);
    EXPECT_EQ(line.height(), 4);
    wt::saveGallery(strip, "hat_strip");

    StripListener listener;
    strip->setDelegate(&listener);
    // The strip lies at the window's origin, so both share coordinates, and x = 240 falls into the
    // second tab (160.5 to 320).
    window.touchDown(QPointF(240, 20));
    window.touchUp(QPointF(240, 20));
    EXPECT_EQ(strip->selectIndex(), 1);
    EXPECT_NEAR(strip->downImgView()->frame().center().x(), b->frame().center().x(), 1e-9);
    // Tapping the chosen tab again still tells the delegate.
    window.touchDown(QPointF(240, 20));
    window.touchUp(QPointF(240, 20));
    EXPECT_EQ(listener.indexes, (QList<int>{1, 1}));
}

TEST(KUIControl, ShowsThePictureOfTheStateSlot) {
    EXPECT_EQ(KUIControl::slotForState(ui::ControlStateNormal), 0);
    EXPECT_EQ(KUIControl::slotForState(ui::ControlStateHighlighted), 1);
    // With several flags set one slot has to win: disabled goes before highlighted, and so does
    // selected.
    EXPECT_EQ(KUIControl::slotForState(ui::ControlStateDisabled | ui::ControlStateHighlighted), 2);
    EXPECT_EQ(KUIControl::slotForState(ui::ControlStateSelected | ui::ControlStateHighlighted), 3);

    KUIControl c(QRectF(0, 0, 40, 40));
    const ui::Image normal(wt::coordinateImage(4, 4));
    const ui::Image selected(wt::coordinateImage(6, 6));
    c.setImage(normal, ui::ControlStateNormal);
    c.setImage(selected, ui::ControlStateSelected);
    ASSERT_NE(c.stateView(), nullptr);
    EXPECT_EQ(c.subviews().indexOf(c.stateView()), 0);
    EXPECT_EQ(c.stateView()->image(), normal);
    c.setHighlighted(true);   // no highlighted picture: an empty one
    EXPECT_TRUE(c.stateView()->image().isNull());
    c.setHighlighted(false);
    c.setSelected(true);
    EXPECT_EQ(c.stateView()->image(), selected);
    c.setBackgroundImage(normal);
    // The background takes index 0 and pushes the state picture to 1, although it was set later.
    EXPECT_EQ(c.subviews().indexOf(c.backgroundView()), 0);
    EXPECT_EQ(c.subviews().indexOf(c.stateView()), 1);
}

TEST(Progress, DonePartFollowsTheFractionUnclamped) {
    KSimpleProgressView p(QRectF(0, 0, 200, 12));
    // The width is 200 times the value, so 1.5 gives 300, wider than the view itself.
    for (auto [v, w] : {std::pair{0.5, 100.0}, {1.5, 300.0}, {0.0, 0.0}}) {
        p.setValue(v);
        EXPECT_EQ(p.leftImageView()->frame(), QRectF(0, 0, w, 12));
    }
    p.setValue(0.4);
    p.leftImageView()->setBackgroundColor(QColor(230, 70, 110));
    p.rightImageView()->setBackgroundColor(QColor(200, 200, 200));
    p.label()->setText(QString::fromUtf8("下载中 40%"));
    wt::saveGallery(&p, "progress");
}

TEST(Slider, FlagsSitAtTheirFractionAndMovingUpdatesTheBar) {
    ui::Window window(QRectF(0, 0, 320, 100));
    auto *slider = new KUISlider(QRectF(10, 40, 300, 20));
    window.addSubview(slider);
    slider->sliderBackProgressView()->leftImageView()->setBackgroundColor(QColor(230, 70, 110));
    slider->sliderBackProgressView()->rightImageView()->setBackgroundColor(QColor(210, 210, 210));
    EXPECT_EQ(slider->addFlag(0.25), 0);
    // Centres are in the slider's own coordinates: 0.25 * 300 = 75 across, and half of the height
    // 20 down.
    EXPECT_EQ(slider->flagsArray()[0]->center(), QPointF(75, 10));
    EXPECT_EQ(slider->addFlag(0.75), 1);
    // The order is first flag, second flag, slider view: a new flag goes directly before the
    // slider view, not to the end of the list.
    EXPECT_EQ(slider->subviews().indexOf(slider->flagsArray()[0]) + 2,
              slider->subviews().indexOf(slider->sliderView()));
    // With two flags the valid indexes are 0 and 1; another index gives an empty rectangle.
    EXPECT_EQ(slider->getFlagPoint(2, nullptr), QRectF());
    const QRectF inWindow = slider->getFlagPoint(0, nullptr);
    // A null view asks for window coordinates, so the slider's origin is added: (75 + 10, 10 +
    // 40).
    EXPECT_EQ(inWindow.center(), QPointF(85, 50));
    // An index without a flag is ignored and both flags stay.
    slider->removeFlag(7);
    EXPECT_EQ(slider->flagsArray().size(), 2);

    int changes = 0;
    slider->addTarget(nullptr, [&](ui::Control *sender) {
        // Targets added to the outer control hear from the inner slider view, so a handler must
        // not expect the KUISlider as sender.
        EXPECT_EQ(sender, slider->sliderView());
        ++changes;
    }, ui::ControlEventValueChanged);
    slider->setValue(0.3);
    EXPECT_DOUBLE_EQ(slider->sliderBackProgressView()->value(), 0.3);
    // Drag the thumb to the right end.
    const QPointF thumb = slider->sliderView()->convertPointToView(slider->sliderView()->thumbRect().center(), nullptr);
    // The touch starts at the thumb's real centre in window coordinates, so it hits the thumb
    // whatever its size.
    window.touchDown(thumb);
    // x = 400 is past the slider's right end at 310 and even past the window, so the drag must go
    // on outside both and the value must stop at 1.0.
    window.touchMove(QPointF(400, 50));
    // Has to be checked before touchUp, as tracking ends with the touch.
    EXPECT_TRUE(slider->isTouchInside() || slider->sliderView()->isTracking());
    window.touchUp(QPointF(400, 50));
    EXPECT_GT(changes, 0);
    EXPECT_DOUBLE_EQ(slider->value(), 1.0);
    EXPECT_DOUBLE_EQ(slider->sliderBackProgressView()->value(), 1.0);
    slider->setValue(0.4);
    wt::saveGallery(slider, "slider");
    slider->removeAllFlags();
    EXPECT_TRUE(slider->flagsArray().isEmpty());
}

}  // namespace
