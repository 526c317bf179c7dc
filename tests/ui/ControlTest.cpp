// Buttons, target-action, gestures and first responder, driven by real clicks on the offscreen
// platform.
#include "UiTestSupport.h"

#include "Button.h"
#include "Label.h"
#include "TapGestureRecognizer.h"
#include "TextField.h"
#include "TextFieldDelegate.h"
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ui;
using uitest::ShownWindow;

TEST(Control, ClickSendsTouchDownAndUpInsideToLiveTargetsOnly) {
    ShownWindow w;
    auto *b = new Button(QRectF(50, 100, 120, 44));
    b->setTitle("OK");
    b->setTitle("Pressed", ControlStateHighlighted);
    w->addSubview(b);
    QStringList events;
    // This bare object serves only as the lifetime of the two closures below: destroying it later
    // must silence them, although the button itself lives on.
    auto owner = std::make_unique<QObject>();
    b->addTarget(owner.get(), [&](Control *) { events << "down"; }, ControlEventTouchDown);
    b->addTarget(owner.get(), [&](Control *) { events << "up"; }, ControlEventTouchUpInside);
    uitest::tapView(b);
    EXPECT_EQ(events, (QStringList{"down", "up"}));
    // The release has ended the highlighted state, so the title is the normal one again and not
    // "Pressed".
    EXPECT_EQ(b->currentTitle(), "OK");
    EXPECT_FALSE(b->isHighlighted());

    // A target that is gone is never called.
    owner.reset();
    // The list still holds "down" and "up" from the first tap and has to be emptied for the check
    // below to mean anything.
    events.clear();
    uitest::tapView(b);
    EXPECT_TRUE(events.isEmpty());

    // Disabled and hidden buttons get nothing; a release far away is "up outside".
    int ups = 0, outside = 0;
    // A null target ties the closure to no object, so these two counters keep working after the
    // owner is gone.
    b->addTarget(nullptr, [&](Control *) { ++ups; }, ControlEventTouchUpInside);
    b->addTarget(nullptr, [&](Control *) { ++outside; }, ControlEventTouchUpOutside);
    // Each state is undone before the next is tried, so the second tap tests hiding alone.
    b->setEnabled(false);
    uitest::tapView(b);
    b->setEnabled(true);
    b->setHidden(true);
    uitest::tapView(b);
    b->setHidden(false);
    EXPECT_EQ(ups, 0);
    // The button spans x 50 to 170 and y 100 to 144, so the press lands inside it. The move to y
    // 400 leaves it by 256 points, which must drop the highlight while the finger is still down.
    w->touchDown(QPointF(100, 120));
    w->touchMove(QPointF(100, 400));
    EXPECT_FALSE(b->isHighlighted());
    w->touchUp(QPointF(100, 400));
    EXPECT_EQ(outside, 1);
}

TEST(Control, ButtonStatesFallBackToNormal) {
    Button b(QRectF(0, 0, 100, 40));
    b.setTitle("n");
    b.setTitleColor(Qt::red);
    b.setTitle("s", ControlStateSelected);
    b.setSelected(true);
    EXPECT_EQ(b.currentTitle(), "s");
    // Only the normal state was given a colour, so the selected state has to borrow red from it.
    EXPECT_EQ(b.titleColorForState(b.state()), QColor(Qt::red));
    b.setHighlighted(true);
    EXPECT_EQ(b.currentTitle(), "s");   // highlighted + selected falls back to selected
    b.setSelected(false);
    // The button is still highlighted here, but no title was set for that state, so the lookup
    // ends at the normal title.
    EXPECT_EQ(b.currentTitle(), "n");
}

TEST(Control, TapRecognizerOnParentLeavesButtonsAlone) {
    ShownWindow w;
    auto *panel = new View(QRectF(0, 0, 320, 300));
    w->addSubview(panel);
    auto *b = new Button(QRectF(10, 10, 100, 40));
    panel->addSubview(b);
    int taps = 0, clicks = 0;
    panel->addGestureRecognizer(new TapGestureRecognizer(nullptr, [&](GestureRecognizer *) { ++taps; }));
    b->addTarget(nullptr, [&](Control *) { ++clicks; }, ControlEventTouchUpInside);
    // This point is inside the panel but clear of the button, which ends at x 110 and y 50, so
    // only the recognizer counts it. The tap on the button that follows must raise clicks alone.
    uitest::tap(w.window, QPointF(200, 200));
    uitest::tapView(b);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(clicks, 1);
}

namespace {
struct RefuseDigits : QObject, TextFieldDelegate {
    int returns = 0;
    bool shouldChangeCharactersInRange(TextField *, int, int, const QString &s) override {
        // Only a lone digit is refused: "1" is turned down, while "12" arriving in one piece would
        // pass. The size test comes first, so an empty string never reaches s[0].
        return !(s.size() == 1 && s[0].isDigit());
    }
    bool textFieldShouldReturn(TextField *f) override {
        ++returns;
        // Giving up first responder here is what brings the keyboard down when Return is pressed;
        // the test checks both afterwards.
        f->resignFirstResponder();
        return true;
    }
};
}  // namespace

TEST(Control, TextFieldTypingKeyboardAndShouldChange) {
    ShownWindow w;
    auto *f = new TextField(QRectF(20, 60, 280, 34));
    f->setBorderStyle(TextField::BorderRoundedRect);
    f->setPlaceholder("昵称");
    w->addSubview(f);
    RefuseDigits del;
    f->setDelegate(&del);
    QStringList notes;
    QObject observer;
    for (const char *n : {kKeyboardWillShowNotification, kKeyboardWillHideNotification})
        fnd::NotificationCenter::defaultCenter().addObserver(&observer, n, [&](const fnd::Notification &n) {
            notes << n.name;
            // No on-screen keyboard on the desktop: nothing is covered, nothing needs to move.
            EXPECT_EQ(keyboardFrame(n.userInfo).height(), 0);
        });
    uitest::tapView(f);
    ASSERT_TRUE(f->isFirstResponder());
    EXPECT_TRUE(Application::sharedApplication()->isKeyboardOnScreen());
    // The keys go to the window's host view, not to the field, and reach it as first responder.
    // The delegate drops the "1", leaving "abc".
    QTest::keyClicks(w->hostView(), "ab1c");
    EXPECT_EQ(f->text(), "abc");
    QTest::keyClick(w->hostView(), Qt::Key_Return);
    EXPECT_EQ(del.returns, 1);
    EXPECT_FALSE(f->isFirstResponder());
    EXPECT_FALSE(Application::sharedApplication()->isKeyboardOnScreen());
    EXPECT_EQ(notes, (QStringList{kKeyboardWillShowNotification, kKeyboardWillHideNotification}));
}

// A screen that goes while its field types (a login popped after its last Return) takes the
// keyboard with it: the next screen's field must hear the keyboard come up again.
TEST(Control, AFieldLeavingTheWindowTakesTheKeyboardWithIt) {
    ShownWindow w;
    QStringList notes;
    QObject observer;
    for (const char *n : {kKeyboardWillShowNotification, kKeyboardWillHideNotification})
        fnd::NotificationCenter::defaultCenter().addObserver(&observer, n, [&](const fnd::Notification &n) { notes << n.name; });
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hidden" : "removed");
        // Notes from the first pass would otherwise stand ahead of the second pass's and break the
        // exact comparison below.
        notes.clear();
        auto *screen = new View(w->bounds());
        w->addSubview(screen);
        auto *f = new TextField(QRectF(20, 60, 280, 34));
        screen->addSubview(f);
        uitest::tapView(f);
        ASSERT_TRUE(f->isFirstResponder());
        if (hide)
            screen->setHidden(true);
        else
            screen->removeFromSuperview();
        // Checked before the screen is deleted, so hiding or removing it must be enough by itself
        // to end the typing.
        EXPECT_FALSE(Application::sharedApplication()->isKeyboardOnScreen());
        EXPECT_EQ(w->firstResponder(), nullptr);
        delete screen;
        auto *next = new TextField(QRectF(20, 60, 280, 34));
        w->addSubview(next);
        uitest::tapView(next);
        // The first show comes from the old field, the hide from its screen leaving, and the
        // second show from the new field.
        EXPECT_EQ(notes, (QStringList{kKeyboardWillShowNotification, kKeyboardWillHideNotification, kKeyboardWillShowNotification}));
        // The keyboard must be down before the next pass, whose first expected note is a show.
        next->resignFirstResponder();
        delete next;
    }
}
