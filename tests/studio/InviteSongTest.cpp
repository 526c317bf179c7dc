// The chorus invitations list against the local server: list kinds and how refreshes merge, the
// accompaniment made from a post, the details-then-download flow, deleted invitations, posts
// without an id and the bounded repeat of failed details.

#include "Files.h"
#include "InviteSongTableViewCell.h"
#include "InviteSongViewController.h"
#include "KSimpleProgressView.h"
#include "KTableViewButton.h"
#include "ModelFactory.h"
#include "NotificationCenter.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "SongContext.h"
#include "Song.h"
#include "StudioTestEnv.h"
#include "TableViewPyx.h"
#include "TestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {
// Builds one post as JSON text. A tid of 0 or less leaves out the "tid" field and an empty fcid
// leaves out the "&fcid=" part, so one helper makes whole, idless and deleted invitations. post(9,
// "509") carries the content "name=月亮代表我的心&artist=邓丽君&bzid=123&fcid=509".
QByteArray post(int tid, const QByteArray &fcid, const char *name = "月亮代表我的心") {
    const QByteArray id = tid > 0 ? R"("tid": ")" + QByteArray::number(tid) + R"(", )" : QByteArray();
    const QByteArray fc = fcid.isEmpty() ? QByteArray() : "&fcid=" + fcid;
    return "{" + id + R"("uid": "42", "nickname": "小邓", "type": "first", "face": "http://127.0.0.1:1/f.jpg", )" +
           R"("content": "name=)" + name + "&artist=邓丽君&bzid=123" + fc + R"("})";
}
// The total is what the reply claims, not a count of the posts it carries, so a test can announce
// 25 while sending two. The limit stays at 20.
QByteArray listReply(int total, const QList<QByteArray> &posts) {
    return R"({"result": {"total": ")" + QByteArray::number(total) + R"(", "limit": "20", "page": "1", "page_next": "2", "topics": [)" +
           posts.join(',') + "]}}";
}

struct InviteSongs : ::testing::Test {
    StudioTestEnv env;
    InviteSongViewController *screen = nullptr;
    // Must run before the other helpers, which use the screen without a null check. The reply is
    // set before the list gets its address, so the first request already finds it.
    void open(bool pages, const QByteArray &firstReply) {
        env.server().setJson("/lists/invite", firstReply);
        screen = new InviteSongViewController;
        if (pages)
            screen->createSimplePageList(env.url("/lists/invite"), {});
        else
            screen->createSimpleTimelineList(env.url("/lists/invite"), {});
        common::pushView(env.root(), screen);
    }
    // Needs both an idle screen and the exact row count; a wrong count ends as a timeout, which is
    // why callers assert on the result.
    bool loaded(size_t rows) {
        return waitUntil([&] { return !screen->isBusy() && screen->weiboes().size() == rows; }, 20);
    }
    QStringList tids() const {
        QStringList out;
        for (const auto &p : screen->weiboes())
            out << p->tid();
        return out;
    }
    // Lays out first, because rows come into being during layout. The qualified call picks the
    // base class's lookup by index path. The result is null for a row that is not there.
    InviteSongTableViewCell *cell(int row) {
        ui::View::flushLayouts();
        return qobject_cast<InviteSongTableViewCell *>(
            screen->inviteSongTableView()->ui::TableView::cellForRowAtIndexPath(ui::IndexPath::make(row, 0)));
    }
    // Calls the handler directly, so a disabled button would not stop it. The assertion leaves
    // only this helper; the calling test goes on.
    void tapButton(int row) {
        InviteSongTableViewCell *c = cell(row);
        ASSERT_TRUE(c);
        screen->InviteSongButtonDidClicked(c, c->diangeButton());
    }
    QString title(int row) { return cell(row)->diangeButton()->titleForState(ui::ControlStateNormal); }
};
}  // namespace

TEST_F(InviteSongs, TimelineRefreshReplacesOrPrepends) {
    open(false, listReply(2, {post(2, "502"), post(1, "501")}));
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(screen->inviteWeiboList()->type(), 17);
    EXPECT_EQ(screen->inviteWeiboList()->accessType, 3);
    env.server().setJson("/lists/invite", listReply(1, {post(3, "503"), post(2, "502")}));
    screen->createList(QString(), 13, true);
    // Waits for idle only, so a wrong merge shows up as a difference in the ids below and not as a
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }, 20));
    EXPECT_EQ(tids(), (QStringList{"3", "2", "1"}));   // new above old, the repeated one once
    EXPECT_TRUE(ui::Screenshot::save(screen->view(), sv::test::artifactDir() + "/studio/chorus_invitations.png"));
    // The reply claims 25 posts against a page limit of 20, so there could be a gap between post
    // 29 and the old post 3. The old rows are dropped rather than joined across that gap.
    env.server().setJson("/lists/invite", listReply(25, {post(30, "530"), post(29, "529")}));
    screen->createList(QString(), 13, true);
    ASSERT_TRUE(loaded(2));   // more new posts than a page: the list starts again
    EXPECT_EQ(tids(), (QStringList{"30", "29"}));
}

TEST_F(InviteSongs, PageListRefreshStartsEmpty) {
    open(true, listReply(2, {post(2, "502"), post(1, "501")}));
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(screen->inviteWeiboList()->type(), 18);
    EXPECT_EQ(screen->inviteWeiboList()->accessType, 2);
    env.server().setJson("/lists/invite", listReply(1, {post(7, "507")}));
    screen->createList(QString(), 12, true);
    // Merging as the timeline does would leave three rows, so a count of one proves that posts 2
    // and 1 were dropped.
    ASSERT_TRUE(loaded(1));
    EXPECT_EQ(tids(), QStringList{"7"});
}

TEST_F(InviteSongs, AccompanimentOfAPost) {
    auto p = ModelFactory::make<WeiBo>();
    p->fillFromPost(fnd::Value::fromJson(post(9, "509")));
    auto song = InviteSongViewController::createSongWithWeibo(*p);
    EXPECT_EQ(song->bzid(), "123");
    EXPECT_EQ(song->fcid(), "509");
    EXPECT_EQ(song->type(), "mp4");
    EXPECT_EQ(song->hash(), song->path());
    EXPECT_FALSE(song->path().isEmpty());
    EXPECT_TRUE(song->isInvite());
    EXPECT_EQ(song->name(), QStringLiteral("月亮代表我的心"));
    // The singer is the post's nickname; the artist in the content, 邓丽君, is not used for it.
    EXPECT_EQ(song->singer(), QStringLiteral("小邓"));
    EXPECT_EQ(song->singerPic(), "http://127.0.0.1:1/f.jpg");
}

TEST_F(InviteSongs, DetailsThenDownloadThenChorus) {
    // The same bytes give the served file and the size in the details reply, so the two agree.
    const QByteArray bytes = StudioTestEnv::fixtureSong();
    env.serveFile("/works/501.mp4", bytes);
    env.reply("content.url.fanchang",
              R"({"result": {"size": ")" + QByteArray::number(bytes.size()) + R"(", "type": "mp4", "fullpath": ")" +
                  env.url("/works/501.mp4").toUtf8() + R"("}})");
    open(true, listReply(1, {post(1, "501")}));
    ASSERT_TRUE(loaded(1));
    EXPECT_EQ(title(0), QStringLiteral("要合唱"));
    tapButton(0);
    // Checked before any waiting, so the row is locked by the tap itself and not by the answer.
    EXPECT_FALSE(cell(0)->diangeButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return ScreenFactory::itemDownloads()->hasLocalItem(*screen->selectSong()); }, 20));
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("已加入下载列表"));
    StudioTestEnv::advance(2.5);   // the toasts come one after another, 2 s each
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("歌曲下载完毕"));
    EXPECT_EQ(env.count(StudioTestEnv::pathFor("content.url.fanchang")), 1);
    EXPECT_EQ(title(0), QStringLiteral("合唱"));
    EXPECT_TRUE(ScreenFactory::itemDownloads()->hasLocalItem(*screen->selectSong()));
    EXPECT_EQ(screen->selectSong()->extension(), "mp4");

    QObject observer;
    const void *reqmic = nullptr;
    // A notification posted without an object would leave the pointer null, so the observer's own
    // address stands in for it. A non-null pointer then means "posted" in both cases.
    fnd::NotificationCenter::defaultCenter().addObserver(&observer, "notif_reqmic", [&](const fnd::Notification &n) { reqmic = n.object ? n.object : &observer; });
    StudioTestEnv::setLiving(1);
    // The button title is read again after the screen reappears; from then on the same tap posts
    // the notification.
    screen->viewWillAppear(false);
    EXPECT_EQ(title(0), QStringLiteral("排麦"));
    tapButton(0);
    EXPECT_NE(reqmic, nullptr);
}

TEST_F(InviteSongs, DeletedOrIdlessInvitationsGiveTheRowBack) {
    // The first post has an id but no fcid, the second an fcid but no id. Neither has enough for a
    // details request, hence the count of 0 at the end.
    open(true, listReply(2, {post(1, ""), post(0, "502")}));
    ASSERT_TRUE(loaded(2));
    tapButton(0);
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("该合唱邀请已被删除！"));
    EXPECT_TRUE(cell(0)->diangeButton()->isEnabled());
    tapButton(1);   // no post id: nothing to ask, the row is usable again
    EXPECT_TRUE(cell(1)->diangeButton()->isEnabled());
    EXPECT_TRUE(cell(1)->progressView()->isHidden());
    EXPECT_EQ(env.count(StudioTestEnv::pathFor("content.url.fanchang")), 0);
}

TEST_F(InviteSongs, FailedDetailsAreRepeatedWithBackOffThenGiveUp) {
    env.server().setRaw(StudioTestEnv::pathFor("content.url.fanchang"), 500, "down", "text/plain");
    open(true, listReply(1, {post(1, "501")}));
    ASSERT_TRUE(loaded(1));
    tapButton(0);
    const QString path = StudioTestEnv::pathFor("content.url.fanchang");
    // An answer (a failure, or one without a size) has been handled: the repeat is scheduled.
    auto answered = [&](int requests) {
        // The request count rises when the server is reached, before the screen has handled the
        // answer. Moving the clock in between would miss a repeat that is not scheduled yet, so
        // the status is awaited too.
        return waitUntil([&] {
            auto s = screen->selectSong();
            return env.count(path) == requests && s && s->context() && s->context()->status() >= 3;
        }, 20);
    };
    ASSERT_TRUE(answered(1));
    // The wait doubles after each failure, and the table needs an entry for each of the
    // kMaxDetailRetries rounds. In the first round the clock moves 1.5 s with still one request,
    // then 0.6 s more passes the 2 s mark and the second goes out.
    const double waits[] = {2, 4, 8};
    for (int i = 0; i < InviteSongViewController::kMaxDetailRetries; ++i) {
        StudioTestEnv::advance(waits[i] - 0.5);
        EXPECT_EQ(env.count(path), i + 1);   // not before its time
        StudioTestEnv::advance(0.6);
        ASSERT_TRUE(answered(i + 2));
    }
    ASSERT_TRUE(waitUntil([&] { return cell(0)->diangeButton()->isEnabled(); }, 20));
    // A further doubling would be due after 16 s, so 60 s without a new request shows that the
    // repeats have ended.
    StudioTestEnv::advance(60);
    EXPECT_EQ(env.count(path), 1 + InviteSongViewController::kMaxDetailRetries);
    EXPECT_TRUE(cell(0)->progressView()->isHidden());
}
