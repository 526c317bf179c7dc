// The profile as a newcomer meets it, against the stateful local server: what is saved in 编辑资料
// is what the editor shows when it opens again, and a save without a change keeps it all on the
// server; the second registration step saves what is entered there through the same save, and
// 跳过 leaves it without saving; the gender control names both genders.
#include "AccountTestEnv.h"

#include "Account.h"
#include "BirthdayPicker.h"
#include "Button.h"
#include "DatePicker.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "Register2ViewController.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SongContext.h"
#include "TestSupport.h"
#include "TextField.h"
#include "TextView.h"
#include "UiTestSupport.h"
#include "UserModifyViewController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWheelEvent>

class ProfileRoundTripTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        UserModifyViewController::resetConfirmPanel();
        QString error;
        ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/state"), &error)) << error.toStdString();
        setUser(QStringLiteral("42"), QStringLiteral("tok42"));
        // The own zone loads the account's profile before 编辑资料 opens.
        Account loaded;
        loaded.setUid(QStringLiteral("42"));
        loaded.allocContext(Session::sharedSession());
        loaded.refresh(Session::sharedSession());
        ASSERT_TRUE(waitFor([&] { return loaded.context()->status() == 3 || loaded.context()->status() == 4; }));
        ASSERT_EQ(loaded.context()->status(), 3);
        ASSERT_FALSE(Session::sharedSession()->account()->nickName().isEmpty());
    }

    // The zone's 编辑资料: the editor of the session's account.
    UserModifyViewController *openEditor() {
        auto *screen = qobject_cast<UserModifyViewController *>(
            ScreenFactory::create(QStringLiteral("UserModifyViewController"), fnd::Value{{"nib", "UserModifyView"}}));
        show(screen);
        return screen;
    }
    QJsonObject serverProfile() {
        sv::dev::DevServer::Request r;
        r.method = QStringLiteral("GET");
        r.path = QStringLiteral("/api/content/user/info");
        r.query = {{QStringLiteral("uid"), QStringLiteral("42")}};
        const auto reply = server->state()->answer(r);
        return reply ? QJsonDocument::fromJson(reply->body).object().value("result").toObject() : QJsonObject();
    }
    void type(ui::View *field, const QString &text) {
        uitest::tapView(field);
        QTest::keyClicks(window->hostView(), text);
    }
    // Taps the birthday box, turns the picker to `date` and taps 完成 on its bar.
    void pickBirthday(ui::Label *box, BirthdayPicker *sheet, const QDate &date) {
        uitest::tapView(box);
        ASSERT_TRUE(sheet->picker());
        sheet->picker()->setDate(date.startOfDay());
        for (ui::View *b : sheet->toolbar()->subviews())
            if (auto *button = qobject_cast<ui::Button *>(b); button && button->tag() == BirthdayPicker::kTagDone)
                uitest::tapView(button);
    }
    int saves() const { return int(requests("content.user.modify").size()); }
};

TEST_F(ProfileRoundTripTest, WhatIsSavedShowsWhenTheEditorOpensAgainAndAnUnchangedSaveKeepsIt) {
    UserModifyViewController *editor = openEditor();
    type(editor->signTextView(), QStringLiteral("sing daily"));
    uitest::tapView(editor->singleButton());
    pickBirthday(editor->birthdayLabel(), editor->birthdayPicker(), QDate(1993, 5, 12));
    type(editor->locationTextField(), QStringLiteral("Hangzhou"));
    EXPECT_EQ(editor->birthdayLabel()->text(), "1993年05月12日      金牛座");
    uitest::tapView(editor->finishButton());
    ASSERT_TRUE(waitFor([&] { return saves() == 1 && toasts.contains("资料修改成功"); }));
    savePng(QStringLiteral("profile_saved_once"));
    nav->popViewControllerAnimated(false);

    // Opened again: the form shows what was saved.
    editor = openEditor();
    EXPECT_EQ(editor->signTextView()->text(), "sing daily");
    EXPECT_EQ(editor->locationTextField()->text(), "Hangzhou");
    EXPECT_EQ(editor->birthdayLabel()->text(), "1993年05月12日      金牛座");
    EXPECT_TRUE(editor->singleButton()->isSelected());
    EXPECT_FALSE(editor->secretButton()->isSelected());
    savePng(QStringLiteral("profile_opened_again"));

    // 完成 without a change keeps everything on the server.
    toasts.clear();
    uitest::tapView(editor->finishButton());
    ASSERT_TRUE(waitFor([&] { return saves() == 2 && toasts.contains("资料修改成功"); }));
    const QJsonObject kept = serverProfile();
    EXPECT_EQ(kept.value("signature").toString(), "sing daily");
    EXPECT_EQ(kept.value("city").toString(), "Hangzhou");
    EXPECT_EQ(kept.value("birthday").toString(), "1993-05-12");
    EXPECT_EQ(kept.value("single").toString(), "1");
}

TEST_F(ProfileRoundTripTest, BothGendersAreNamedAndTheBirthdayReadsLikeAField) {
    UserModifyViewController *editor = openEditor();
    const QList<ui::Button *> genders = editor->genderSegment()->buttons();
    ASSERT_EQ(genders.size(), 2);
    for (ui::Button *b : genders) {
        EXPECT_FALSE(b->currentTitle().isEmpty());
        const QColor word = b->titleColorForState(b->state());
        EXPECT_TRUE(word.isValid() && word.lightness() < 200) << "a word that shows on the white picture";
    }
    // With no birthday the box reads "生日" in the placeholder grey, inset inside its frame.
    editor->changeBirthDayLabel(QDate());
    EXPECT_EQ(editor->birthdayLabel()->text(), "生日");
    EXPECT_GT(editor->birthdayLabel()->textColor().lightness(), 150);
    EXPECT_GT(editor->birthdayLabel()->frame().x(), 20.0);
    savePng(QStringLiteral("profile_genders"));
}

TEST_F(ProfileRoundTripTest, TheSecondRegistrationStepSavesWhatIsEnteredAndSkipSavesNothing) {
    auto *opener = top();
    auto *step = new Register2ViewController;
    show(step);
    // The relationship shows which one is chosen.
    uitest::tapView(step->secretButton());
    EXPECT_TRUE(step->secretButton()->isSelected());
    EXPECT_FALSE(step->isSingleButton()->isSelected());
    EXPECT_NE(step->secretButton()->backgroundColor(), step->isSingleButton()->backgroundColor());
    // Male is the second segment.
    KUISegmentControlView *gender = step->genderSegment();
    uitest::tap(window, gender->convertPointToView(QPointF(gender->width() * 0.75, gender->height() / 2), nullptr));
    EXPECT_EQ(gender->selectedSegmentIndex(), 1);
    type(step->signTextView(), QStringLiteral("new here"));
    type(step->locationField(), QStringLiteral("Hangzhou"));
    pickBirthday(step->birthdayLabel(), step->birthdayPicker(), QDate(1993, 5, 12));
    EXPECT_EQ(step->birthdayLabel()->text(), "1993年05月12日      金牛座");
    step->didFinishPickingMediaWithInfo(nullptr, pickedPicture(Qt::darkCyan));
    savePng(QStringLiteral("register_second_step_filled"));
    const QString oldFace = serverProfile().value("face").toString();

    uitest::tapView(step->finishButton());
    ASSERT_TRUE(waitFor([&] { return toasts.contains("资料修改成功"); }));
    const QJsonObject saved = serverProfile();
    EXPECT_EQ(saved.value("gender").toString(), "1");
    EXPECT_EQ(saved.value("single").toString(), "0");
    EXPECT_EQ(saved.value("signature").toString(), "new here");
    EXPECT_EQ(saved.value("city").toString(), "Hangzhou");
    EXPECT_EQ(saved.value("birthday").toString(), "1993-05-12");
    EXPECT_NE(saved.value("face").toString(), oldFace) << "the picked face is the new face";
    EXPECT_EQ(Session::sharedSession()->account()->signature(), "new here");
    ASSERT_TRUE(waitFor([&] { return top() == opener; })) << "the registration is over";

    // 跳过 leaves without a save.
    auto *again = new Register2ViewController;
    show(again);
    type(again->signTextView(), QStringLiteral("not this"));
    const int before = saves();
    uitest::tapView(again->skipButton());
    ASSERT_TRUE(waitFor([&] { return top() == opener; }));
    EXPECT_EQ(saves(), before);
    EXPECT_EQ(serverProfile().value("signature").toString(), "new here");
}

// What the second step shows chosen is what the account holds: 跳过 leaves it so, and a step
// opened after a save shows what was saved.
TEST_F(ProfileRoundTripTest, TheSecondRegistrationStepShowsWhatTheAccountHolds) {
    auto *opener = top();
    auto shown = [](Register2ViewController *s) {
        const QString gender = s->genderSegment()->selectedSegmentIndex() == 1 ? "1" : "2";
        const QString single = s->isSingleButton()->isSelected() ? "1" : s->notSingleButton()->isSelected() ? "2" : "0";
        EXPECT_EQ(int(s->isSingleButton()->isSelected()) + int(s->notSingleButton()->isSelected()) +
                      int(s->secretButton()->isSelected()),
                  1);
        return gender + single;
    };
    auto *step = new Register2ViewController;
    show(step);
    const QString before = shown(step);
    QJsonObject held = serverProfile();
    EXPECT_EQ(before, held.value("gender").toString() + held.value("single").toString());
    savePng(QStringLiteral("register_second_step_opened"));
    uitest::tapView(step->skipButton());
    ASSERT_TRUE(waitFor([&] { return top() == opener; }));
    held = serverProfile();
    EXPECT_EQ(before, held.value("gender").toString() + held.value("single").toString()) << "跳过 keeps it";

    // Female, not single and a birthday, saved: the next step opens on them.
    step = new Register2ViewController;
    show(step);
    KUISegmentControlView *gender = step->genderSegment();
    uitest::tap(window, gender->convertPointToView(QPointF(gender->width() * 0.25, gender->height() / 2), nullptr));
    uitest::tapView(step->notSingleButton());
    pickBirthday(step->birthdayLabel(), step->birthdayPicker(), QDate(1993, 5, 12));
    uitest::tapView(step->finishButton());
    ASSERT_TRUE(waitFor([&] { return toasts.contains("资料修改成功") && top() == opener; }));
    step = new Register2ViewController;
    show(step);
    EXPECT_EQ(shown(step), "22");
    EXPECT_EQ(step->birthdayLabel()->text(), "1993年05月12日      金牛座");
    uitest::tapView(step->birthdayLabel());
    ASSERT_TRUE(step->birthdayPicker()->picker());
    EXPECT_EQ(step->birthdayPicker()->picker()->date().date(), QDate(1993, 5, 12)) << "the sheet opens on it";
}

// The birthday sheet of the editor: the wheel and a click on a row turn it, 完成 takes it, and
// nothing after today is taken.
TEST_F(ProfileRoundTripTest, TheBirthdaySheetTurnsByWheelAndClickAndEndsToday) {
    uitest::Instant instant;
    UserModifyViewController *editor = openEditor();
    uitest::tapView(editor->birthdayLabel());
    ui::DatePicker *picker = editor->birthdayPicker()->picker();
    ASSERT_TRUE(picker);
    picker->setDate(QDate(2000, 2, 10).startOfDay());
    ui::View::flushLayouts();
    // Year column: two notches away from the user, two years back.
    const QPointF yearRow = picker->convertPointToView(QPointF(picker->width() / 6, picker->height() / 2), nullptr);
    QWidget *vp = window->hostView()->viewport();
    const QPoint pos = uitest::toWidget(window, yearRow);
    QWheelEvent turn(pos, vp->mapToGlobal(pos), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(vp, &turn);
    // Month column: a click on the row below.
    uitest::tap(window, picker->convertPointToView(QPointF(picker->width() / 2, picker->height() / 2 + 36), nullptr));
    EXPECT_EQ(picker->date().date(), QDate(1998, 3, 10));
    // Day column: a click on the row above.
    uitest::tap(window, picker->convertPointToView(QPointF(picker->width() * 5 / 6, picker->height() / 2 - 36), nullptr));
    EXPECT_EQ(picker->date().date(), QDate(1998, 3, 9));
    // Turned far past today it stops on today.
    QWheelEvent far(pos, vp->mapToGlobal(pos), QPoint(), QPoint(0, -120 * 100), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(vp, &far);
    EXPECT_EQ(picker->date().date(), picker->maximumDate().date());
    EXPECT_EQ(picker->maximumDate().date(), QDate::currentDate()) << "a birthday ends today";
    picker->setDate(QDate(1998, 3, 9).startOfDay());
    for (ui::View *b : editor->birthdayPicker()->toolbar()->subviews())
        if (auto *button = qobject_cast<ui::Button *>(b); button && button->tag() == BirthdayPicker::kTagDone)
            uitest::tapView(button);
    EXPECT_EQ(editor->birthdayLabel()->text(), "1998年03月09日      双鱼座");
}
