// The toast queue against the scheduler's test clock.
#include "UiTestSupport.h"

#include "Button.h"
#include "Label.h"
#include "Scheduler.h"
#include "Screen.h"
#include "TextField.h"
#include "iVelum.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {
struct ToastFixture : ::testing::Test {
    uitest::Instant instant;
    uitest::ShownWindow window;
    void SetUp() override { fnd::Scheduler::instance().useTestClock(); }
    void TearDown() override { iVelum::resetShared(); }
    static QString onScreen() {
        iVelum *t = iVelum::shared();
        if (!t || !t->view())
            return {};
        for (View *v : t->view()->subviews())
            if (auto *l = qobject_cast<Label *>(v))
                return l->text();
        return {};
    }
    static void advance(double s) { fnd::Scheduler::instance().advance(s); }
};
}  // namespace

TEST_F(ToastFixture, DisplayTimeFollowsLength) {
    EXPECT_EQ(iVelum::displayTime("六个字的提示"), 2.0);
    EXPECT_EQ(iVelum::displayTime("12345678"), 2.0);
    EXPECT_EQ(iVelum::displayTime("123456789"), 4.0);
    EXPECT_EQ(iVelum::displayTime("十二个字的提示十二个字的"), 4.0);
    EXPECT_EQ(iVelum::displayTime("123456789012345"), 4.0);
    EXPECT_EQ(iVelum::displayTime("1234567890123456"), 5.0);

    iVelum::makeText("网络异常")->show();
    EXPECT_EQ(onScreen(), QString::fromUtf8("网络异常"));
    advance(1.99);
    EXPECT_EQ(onScreen(), QString::fromUtf8("网络异常"));
    advance(0.02);
    EXPECT_TRUE(onScreen().isEmpty());
}

TEST_F(ToastFixture, QueueIsFirstInFirstOutAndDropsARepeat) {
    iVelum::makeText("first")->show();
    iVelum::makeText("second")->show();
    iVelum::makeText("second")->show();   // same as the last queued: dropped
    EXPECT_EQ(iVelum::shared()->queueLength(), 2);
    EXPECT_EQ(onScreen(), "first");
    advance(2.0);
    EXPECT_EQ(onScreen(), "second");
    advance(2.0);
    EXPECT_TRUE(onScreen().isEmpty());
    EXPECT_EQ(iVelum::shared()->queueLength(), 0);
}

TEST_F(ToastFixture, TouchHidesAndTheOldTimerNeverHidesTheNextToast) {
    iVelum::makeText("一")->show();                         // 2 s
    iVelum::makeText("a much longer second toast")->show();  // 5 s, waits
    advance(1.0);
    uitest::tapView(iVelum::shared()->view());
    EXPECT_EQ(onScreen(), "a much longer second toast");
    // The touched toast's timer would have fired at 2 s; the second toast stays its 5 s.
    advance(1.5);
    EXPECT_EQ(onScreen(), "a much longer second toast");
    advance(3.4);
    EXPECT_EQ(onScreen(), "a much longer second toast");
    advance(0.2);
    EXPECT_TRUE(onScreen().isEmpty());
}

TEST_F(ToastFixture, RebuildingTheToastOnScreenRestartsItsTime) {
    iVelum::makeText("again")->show();
    advance(1.5);
    iVelum::makeText("again")->show();   // the same text on screen: rebuilt, a fresh 2 s
    advance(1.0);
    EXPECT_EQ(onScreen(), "again");
    advance(1.1);
    EXPECT_TRUE(onScreen().isEmpty());
}

TEST_F(ToastFixture, CentredAndRaisedForTheKeyboardOnTheShortScreen) {
    // No text (a reply error without a message): a toast object that shows nothing.
    iVelum *none = iVelum::makeText(QString());
    ASSERT_NE(none, nullptr);
    none->show();
    EXPECT_TRUE(onScreen().isEmpty());
    iVelum::makeText("居中")->show();
    EXPECT_EQ(iVelum::shared()->view()->center(), QPointF(160, 284));
    EXPECT_EQ(iVelum::shared()->view()->layer()->cornerRadius(), 5);
    iVelum::shared()->hideToast();

    // A 320 x 480 screen with the keyboard up: 30 points higher.
    Screen::mainScreen().setHeight(480);
    {
        uitest::ShownWindow small;
        auto *field = new TextField(QRectF(10, 10, 200, 30));
        small->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        iVelum::resetShared();
        // The first window is still the 568 one; the toast is placed in it.
        iVelum::makeText("键盘")->show();
        EXPECT_EQ(iVelum::shared()->view()->center(), QPointF(160, 284 - 30));
        field->resignFirstResponder();
    }
    Screen::mainScreen().setHeight(568);
    iVelum::resetShared();
    iVelum::makeText("tall")->show();
    EXPECT_EQ(iVelum::shared()->view()->center(), QPointF(160, 284));
}

TEST_F(ToastFixture, PrivateToastGoesAwayByItself) {
    QPointer<iVelum> own = new iVelum("私有提示");
    own->setDuration(1000)->show();
    iVelum::makeText("shared")->show();
    EXPECT_TRUE(own->view() != nullptr);   // both on screen together
    advance(2.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(own.isNull());
}
