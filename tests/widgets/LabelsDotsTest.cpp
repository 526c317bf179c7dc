// Page dots, the underline label and the marquee label (stepped with the test clock).
#include "KUIMovingLabel.h"
#include "RQPageControl.h"
#include "Scheduler.h"
#include "StringEqual.h"
#include "UnderLineLabel.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

namespace {

TEST(PageDots, SizeFollowsPagesAndTapsStep) {
    ui::Window window(QRectF(0, 0, 320, 100));
    auto *dots = new RQPageControl;
    window.addSubview(dots);
    dots->setIndicatorDiameter(6);
    dots->setIndicatorSpace(15);
    dots->setNumberOfPages(5);
    // The size asked for is ignored and the position kept. The width is dots plus gaps plus 44, so
    // 5 x 6 + 4 x 15 + 44 = 134, and the height is 44.
    dots->setFrame(QRectF(10, 20, 999, 1));
    EXPECT_EQ(dots->frame(), QRectF(10, 20, 134, 44));
    ASSERT_EQ(dots->dotRects().size(), 5);
    // Dots and gaps span 30 + 60 = 90 points, so the first dot starts 45 left of the centre.
    EXPECT_EQ(dots->dotRects().first().x(), dots->bounds().center().x() - 45);
    EXPECT_EQ(dots->currentPage(), 0);

    int changes = 0;
    dots->addTarget(nullptr, [&](ui::Control *) { ++changes; }, ui::ControlEventValueChanged);
    // x counts from the left edge of the dots, which start at 10. In a width of 134 the middle is
    // 67, so a tap at 120 steps forward and one at 5 steps back.
    auto tapAt = [&](double x) {
        window.touchDown(QPointF(10 + x, 42));
        window.touchUp(QPointF(10 + x, 42));
    };
    tapAt(120);
    EXPECT_EQ(dots->currentPage(), 1);
    tapAt(5);
    EXPECT_EQ(dots->currentPage(), 0);
    tapAt(5);   // not below 0, still reported
    EXPECT_EQ(dots->currentPage(), 0);
    dots->setCurrentPage(4);
    tapAt(120);
    EXPECT_EQ(dots->currentPage(), 4);
    // Four taps, four reports: the two that could not move further count as well, and
    // setCurrentPage reports nothing.
    EXPECT_EQ(changes, 4);
    dots->setCurrentPage(2);
    dots->setBackgroundColor(QColor(250, 250, 250));
    wt::saveGallery(dots, "page_dots");

    dots->setIndicatorDiameter(0);
    dots->setIndicatorSpace(0);
    // Zero falls back to a diameter of 6 and a gap of 12.
    EXPECT_EQ(dots->frame().size(), QSizeF(6 * 5 + 4 * 12 + 44, 44));

    dots->setHidesForSinglePage(true);
    dots->setNumberOfPages(1);
    EXPECT_TRUE(dots->isHidden());
    dots->setNumberOfPages(3);
    EXPECT_FALSE(dots->isHidden());
    dots->setNumberOfPages(0);
    EXPECT_EQ(dots->currentPage(), -1);
    EXPECT_TRUE(dots->dotRects().isEmpty());
}

TEST(UnderLineLabel, HighlightsWhilePressedAndActsOnLiftInside) {
    ui::Window window(QRectF(0, 0, 320, 200));
    auto *label = new UnderLineLabel(QRectF(0, 0, 100, 20));
    window.addSubview(label);
    // The text comes with a centre point, which moves the label away from its first frame; the
    // width is capped at 200.
    label->setText(QString::fromUtf8("一条很长很长的公告文字，超过两百个点的宽度时在末尾截断显示省略号"), QPointF(160, 100));
    EXPECT_LE(label->width(), 200);
    EXPECT_EQ(label->center(), QPointF(160, 100));
    label->setHighlightedColor(QColor(200, 220, 255));
    label->setShouldUnderline(true);
    int actions = 0;
    label->addTarget(nullptr, [&](ui::Control *) { ++actions; });

    window.touchDown(QPointF(160, 100));
    EXPECT_EQ(label->backgroundColor(), QColor(200, 220, 255));
    window.touchUp(QPointF(160, 100));
    EXPECT_EQ(label->backgroundColor(), QColor(Qt::transparent));
    EXPECT_EQ(actions, 1);

    window.touchDown(QPointF(160, 100));
    // The finger leaves the label before lifting, so the highlight goes and no action is sent.
    window.touchMove(QPointF(160, 190));
    window.touchUp(QPointF(160, 190));
    EXPECT_EQ(label->backgroundColor(), QColor(Qt::transparent));
    EXPECT_EQ(actions, 1);
    wt::saveGallery(label, "underline_label");
}

TEST(Marquee, LongTextScrollsAndRepeatsFittingTextStaysStill) {
    fnd::Scheduler::instance().useTestClock();
    KUIMovingLabel m(QRectF(0, 0, 150, 20));
    m.setText(QString(40, QChar('m')));
    const double w = std::ceil(m.textFont().sizeOfText(m.text(), QSizeF(1e6, 1e6), 1).width());
    // A text that fits would not scroll, and the checks below would mean nothing.
    ASSERT_GT(w, 150);
    m.setSpeed(15);
    m.setLabelgap(80);
    m.startMoving();
    EXPECT_EQ(m.label()->frame().x(), 0);
    EXPECT_EQ(m.label2()->frame().x(), w + 80);
    // One pass covers w + 80 points in w / 15 seconds. For w = 300 that is 380 points in 20
    // seconds, so after 10 seconds the label stands near -190, give or take 380 / 15.
    const double duration = w / 15;
    fnd::Scheduler::instance().advance(duration / 2);
    EXPECT_NEAR(m.label()->frame().x(), -(w + 80) / 2, (w + 80) / 15);
    // Stops a thousandth of a second short of the end, because the next pass starts again from 0.
    fnd::Scheduler::instance().advance(duration / 2 - 0.001);
    EXPECT_NEAR(m.label()->frame().x(), -(w + 80), (w + 80) / 15);
    fnd::Scheduler::instance().advance(0.1);   // the next pass has begun from the start
    EXPECT_GT(m.label()->frame().x(), -(w + 80) / 10);
    EXPECT_TRUE(m.isMoving());
    m.stopMoving();
    EXPECT_FALSE(m.isMoving());
    EXPECT_EQ(m.label()->frame().x(), 0);

    KUIMovingLabel fits(QRectF(0, 0, 150, 20));
    fits.setText("hi");
    fits.setSpeed(15);
    fits.setLabelgap(80);
    fits.startMoving();
    EXPECT_EQ(fits.label()->frame().width(), 150);
    // The first label fills the view's 150 points, so the second stands at 150 + 80.
    EXPECT_EQ(fits.label2()->frame().x(), 230);
    fnd::Scheduler::instance().advance(5);
    EXPECT_EQ(fits.label()->frame().x(), 0);
    EXPECT_FALSE(fits.isMoving());

    // At speed 0 startMoving leaves the label in place, even for a text too long to fit.
    m.setSpeed(0);
    m.startMoving();
    fnd::Scheduler::instance().advance(5);
    EXPECT_EQ(m.label()->frame().x(), 0);
    m.setText(QString::fromUtf8("欢迎来到直播间！送出礼物支持你喜欢的歌手，每一份心意都会被看见"));
    m.setBackgroundColor(QColor(40, 40, 40));
    m.setTextColor(Qt::white);
    wt::saveGallery(&m, "marquee");
}

TEST(StringEqual, CaseOnlyIsIgnored) {
    EXPECT_TRUE(stringequal::compareInsensitive("ok", "OK"));
    EXPECT_FALSE(stringequal::compareInsensitive("OK", "OK "));
    EXPECT_TRUE(stringequal::compareInsensitive(QString::fromUtf8("好Ok"), QString::fromUtf8("好oK")));
}

}  // namespace
