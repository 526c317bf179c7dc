// What the composer counts, the limit it holds, the text each job starts with, mentions, and
// texts that are malformed or far too long.

#include "ComposerTestEnv.h"

#include "Account.h"
#include "AlertView.h"
#include "Button.h"
#include "Label.h"
#include "ModelFactory.h"
#include "PostMessageShareTargets.h"
#include "PostMessageView.h"
#include "PostMessageViewController.h"
#include "Screenshot.h"
#include "Song.h"
#include "SongQueue.h"
#include "TextView.h"
#include "View.h"
#include "WeiBo.h"

#include <QPlainTextEdit>
#include <QTextCursor>

using namespace composertest;

// A wide character counts 1, a narrow one a half, and the sum is rounded up: "abc" is 1.5 and
// gives 2, and two wide characters with an "a" are 2.5 and give 3. The emoji is two UTF-16 units
// and counts 2. The long run of 100000 narrow letters must come to exactly 50000.
TEST(ComposerCounting, CountsWideUnitsWholeAndTheRestByHalves) {
    const struct {
        const char16_t *text;
        int count;
    } cases[] = {
        {u"", 0},          {u"ab", 1},      {u"abc", 2},       {u"a b", 2},    {u"中文", 2},
        {u"中文a", 3},     {u"\t\t", 1},    {u"😀", 2},        {u"中 ", 2},    {u"a\u200fb", 2},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(PostMessageViewController::weiboCountWord(text), c.count) << text.toStdString();
    }
    EXPECT_EQ(PostMessageViewController::weiboCountWord(QString(100000, QLatin1Char('x'))), 50000);
}

TEST(ComposerCounting, SentTextLosesControlCharactersAndUnpairedSurrogates) {
    const QString rtl = QString::fromUtf16(u"\u202e\u05e9\u05dc\u05d5\u05dd");
    EXPECT_EQ(PostMessageViewController::cleanText(rtl), rtl);   // right-to-left marks are text
    // Newline and tab are kept while the other control characters go. Only the escape byte itself
    // is removed, so the "[31m" after it stays as ordinary text.
    EXPECT_EQ(PostMessageViewController::cleanText(QStringLiteral("a\x01\x1b[31mb\nc\td\x7f")), QStringLiteral("a[31mb\nc\td"));
    // The two surrogate halves have a "y" between them, so they form no pair and each becomes
    // U+FFFD. The emoji below is a proper pair and must pass unchanged.
    const QString lone = QStringLiteral("x") + QChar(0xd83d) + QStringLiteral("y") + QChar(0xde00);
    EXPECT_EQ(PostMessageViewController::cleanText(lone), QStringLiteral("x\uFFFDy\uFFFD"));
    EXPECT_EQ(PostMessageViewController::cleanText(QString::fromUtf16(u"😀")), QString::fromUtf16(u"😀"));
}

TEST_F(ComposerTest, LimitLabelAlertAndEmptyText) {
    open(fnd::Value{{"type", 2}, {"title", QString("发表评论")}, {"outsideWeibo", post("t1")}});
    PostMessageView &n = *composer->nib();
    EXPECT_EQ(composer->contentLength(), 140);
    EXPECT_FALSE(n.accessView2->isHidden());
    EXPECT_TRUE(n.accessView->isHidden());
    EXPECT_EQ(n.isCommentButton->titleForState(ui::ControlStateNormal), "   同时转发此歌");

    send();   // empty
    EXPECT_EQ(toasts.value(0), "输入内容不能为空");

    // 141 wide characters against a limit of 140 leave -1 on the label, and sending must stop at
    // an alert.
    setText(QString(141, QChar(0x4e2d)));
    EXPECT_EQ(n.m_labelWordCount2->text(), "-1");
    send();
    ui::AlertView *alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "错误");
    EXPECT_EQ(alert->message(), "输入内容超过140个字限制！");
    EXPECT_EQ(alertButtons(alert), QStringList{"确定"});
    // Each alert is dismissed before going on, so that the later check for no alert speaks of the
    // last send alone.
    tapAlert(0);

    // 100,000 characters: the same alert, nothing sent, nothing lost from the text view.
    const QString huge(100000, QLatin1Char('y'));
    // 100000 narrow letters count 50000, far over the limit. The text view must still hold all of
    // them after the refused send.
    setText(huge);
    send();
    ASSERT_NE(topAlert(), nullptr);
    tapAlert(0);
    EXPECT_EQ(n.m_textView->text(), huge);

    // Exactly the limit: red "0", and it is sent.
    setText(QString(140, QChar(0x4e2d)));
    EXPECT_EQ(n.m_labelWordCount2->text(), "0");
    EXPECT_EQ(n.m_labelWordCount2->textColor(), QColor(Qt::red));
    // One character under the limit must turn the label from red back to grey. The text is then
    // set to 140 again, so that the send below happens exactly at the limit.
    setText(QString(139, QChar(0x4e2d)));
    EXPECT_EQ(n.m_labelWordCount2->textColor(), QColor(70, 70, 70));
    setText(QString(140, QChar(0x4e2d)));
    send();
    EXPECT_EQ(topAlert(), nullptr);
    // The request leaves after send() has returned, so it is waited for. Nothing turned on the
    // button for forwarding as well, so a comment is expected and no forward.
    ASSERT_TRUE(waitFor([&] { return requests("/api/content/weibo/new_comment").size() == 1; }));
    EXPECT_TRUE(requests("/api/content/weibo/new_forward").isEmpty());
}

TEST_F(ComposerTest, ControlCharactersAreNotSentAndTheBoxShowsWhatWent) {
    open(fnd::Value{{"type", 2}, {"outsideWeibo", post("t1")}});
    const QString rtl = QString::fromUtf16(u"\u202bשלום");
    // Three cases in one text: a control character to drop, a lone surrogate to replace, and a
    // right-to-left mark to keep.
    setText(QStringLiteral("好\x07听") + QChar(0xdc00) + rtl);
    send();
    ASSERT_TRUE(waitFor([&] { return requests("/api/content/weibo/new_comment").size() == 1; }));
    const QString sent = requests("/api/content/weibo/new_comment").front().formValue("content");
    EXPECT_EQ(sent, QStringLiteral("好听\uFFFD") + rtl);
    // The cleaned text has to be written back to the box, so the user sees the same text the
    // server got.
    EXPECT_EQ(composer->nib()->m_textView->text(), sent);
}

TEST_F(ComposerTest, InitialTextsByJob) {
    struct Case {
        const char *name;
        int type;
        bool withPost;
        bool invite, video;
        const char *fcid;
        const char *text;
        bool accessView, accessView2;
    };
    // The wording follows from the job type, the two flags and fcid. With a song and type 0, an
    // fcid of "88" gives the chorus wording that names the singer, an empty one the solo wording,
    // and the video flag changes either. Without a song or a post the box starts empty and the
    // second accessory view is used.
    const Case cases[] = {
        {"repost", 1, true, false, false, "", "// @阿杰 :第一次唱", true, false},
        {"collect", 7, true, false, false, "", "快来听阿杰和我唱的《第一次唱》吧！", false, false},
        {"invitation", 0, false, true, false, "", "快来和我一起合唱《海阔天空》吧！", true, false},
        {"chorus_take", 0, false, false, false, "88", "快来听我和 @Beyond 唱的《海阔天空》吧！", true, false},
        {"chorus_video", 0, false, false, true, "88", "快来看看我和 @Beyond 视频合唱的《海阔天空》吧！", true, false},
        {"work", 0, false, false, false, "", "快来听我唱的《海阔天空》吧！", true, false},
        {"video", 0, false, false, true, "", "快来看看我视频演唱的《海阔天空》吧！", true, false},
        {"new_post", 0, false, false, false, "", "", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fnd::Value setup{{"type", c.type}};
        if (c.withPost)
            setup.set("outsideWeibo", post("t9"));
        // Three rows work without a song: repost and collect bring a post instead, and new_post
        // brings nothing. For the others the test *c.fcid is true for a non-empty string, so "88"
        // makes the uid "123:88" and an empty one leaves it "123".
        if (QString(c.name) != "repost" && QString(c.name) != "collect" && QString(c.name) != "new_post") {
            auto song = ModelFactory::make<Song>();
            song->setUid(*c.fcid ? QStringLiteral("123:%1").arg(c.fcid) : QStringLiteral("123"));
            song->setName(QStringLiteral("海阔天空"));
            song->setSinger(QStringLiteral("Beyond"));
            song->setIsInvite(c.invite);
            song->setIsVideo(c.video);
            song->setFcid(QString::fromLatin1(c.fcid));
            setup.set("uSong", song->toDict());
        }
        open(setup);
        EXPECT_EQ(composer->nib()->m_textView->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(!composer->nib()->accessView->isHidden(), c.accessView);
        EXPECT_EQ(!composer->nib()->accessView2->isHidden(), c.accessView2);
        // A repost starts with the quoted text, and the cursor must stand before it so that the
        // user's own words come first.
        if (c.type == 1) {
            EXPECT_EQ(composer->nib()->m_textView->editor()->textCursor().position(), 0);
            EXPECT_FALSE(composer->nib()->isCommentButton->isHidden());
        }
        if (composer->uSong()) {
            EXPECT_TRUE(composer->nib()->m_btnCheckTeccentWX->isHidden());
        }
        screenshot(QStringLiteral("composer_%1.png").arg(c.name));
        // Each case needs its own window and composer, so this one is taken away before the next
        // open().
        close();
    }
}

TEST_F(ComposerTest, MentionGoesInAtTheCursorAndOtherAnswersAreIgnored) {
    open(fnd::Value{{"type", 2}, {"outsideWeibo", post("t1")}});
    setText(QStringLiteral("好听"));
    QPlainTextEdit *editor = composer->nib()->m_textView->editor();
    QTextCursor cursor = editor->textCursor();
    // The cursor is put between the two characters, which tells inserting at the cursor from
    // adding at the end.
    cursor.setPosition(1);
    editor->setTextCursor(cursor);
    Account friendAccount;
    friendAccount.setNickName(QStringLiteral("Kay"));
    composer->onDataReceived(&friendAccount);
    EXPECT_EQ(composer->nib()->m_textView->text(), "好@Kay 听");
    // "@Kay " with its trailing space is 5 characters, so the cursor moves from 1 to 6, just
    // behind the mention.
    EXPECT_EQ(editor->textCursor().position(), 6);
    // Two wide characters and five narrow ones make 2 + 2.5 = 4.5, rounded up to 5, so 135 are
    // left.
    EXPECT_EQ(composer->nib()->m_labelWordCount2->text(), QString::number(140 - 5));
    // onDataReceived must tell what it was given: an object that is not an Account, or null,
    // leaves the text as it is.
    WeiBo notAnAccount;
    composer->onDataReceived(&notAnAccount);
    composer->onDataReceived(nullptr);
    EXPECT_EQ(composer->nib()->m_textView->text(), "好@Kay 听");
    // The picker is reached by its class name.
    composer->atButtonPressed();
    EXPECT_EQ(KBaseViewController::lastPushed.data() ? qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName()
                                                      : QString(),
              "MyFriendsViewController");
}
