// The contract between the local server and the app: every key of the URL table is asked of the
// stateful server by the model class the app asks it with, and read by that model's own reply
// step. A model that ends with an error, or with nothing where the server holds something, breaks
// the contract. It is checked on a fresh state and again after the writes of a singer's evening
// (a signed-in upload, a comment, a follow, a message, an album picture).
#include "Account.h"
#include "TestPicture.h"
#include "AlixPayOrderSonvela.h"
#include "AlixPayOrderSonvelaList.h"
#include "ApiStateFixture.h"
#include "DevDatabase.h"
#include "BlackList.h"
#include "Channel.h"
#include "CheapIcon.h"
#include "CheckLegal.h"
#include "DeviceToken.h"
#include "FeedBack.h"
#include "Files.h"
#include "Gift.h"
#include "GiftList.h"
#include "GiftShowRule.h"
#include "HomePage.h"
#include "IAPProduct.h"
#include "IAPProductList.h"
#include "KVersion.h"
#include "LaunchViewProperty.h"
#include "LiveServer.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "Match.h"
#include "ModelSession.h"
#include "Notification.h"
#include "OnOffSwitch.h"
#include "PaymentQueue.h"
#include "PhotoList.h"
#include "PrivateMessageList.h"
#include "QVMAPI.h"
#include "Room.h"
#include "RoomList.h"
#include "SNSContent.h"
#include "SnsLogRequest2.h"
#include "Song.h"
#include "SongSearchIndex.h"
#include "Square.h"
#include "SquareV3.h"
#include "TestHttp.h"
#include "ThirdPlatformSnsLog.h"
#include "UserList.h"
#include "UserRelation.h"
#include "Paths.h"
#include "Verification.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <functional>
#include <type_traits>
#include <set>

namespace sv::dev::test {
namespace {

// What the evening's writes left, for the rows that name them.
struct Evening {
    // False on the fresh pass. Rows look at it to choose their ids, and several checks accept an
    // empty answer until it is true.
    bool done = false;
    // tid is the evening's uploaded post, whose comments are read on the second pass. spareTid is
    // a post made just to be deleted there.
    QString tid, fcid, spareTid;
};

using Check = std::function<QString(RequestObj &, const Evening &)>;

// One row: the key, the class the app reads it with, how the app starts the request on a fresh
// model, and what must not come out empty (null: the app only sends the key, its answer must
// not be an error).
struct Row {
    // Also the entry in the covered set: a key of the URL table that has a row here is not fetched
    // as a plain address later.
    QString key;
    // Goes into the trace message of a failure and has no effect on the run.
    QString model;
    // Returns the model with its request under way; the caller keeps the pointer and waits for the
    // end.
    std::function<std::shared_ptr<RequestObj>(const Evening &)> start;
    Check check;
};

// Builds a row for one model class and hides the class behind RequestObj, so that rows of
// different models fit in one vector. start makes the model, gives it the session and runs the
// caller's typed function on it. shared names a process-wide instance to use in place of a new
// model, as the version and notification rows do.
template <class M>
Row row(const char *key, const char *model, std::function<void(M &, const Evening &)> start,
        std::function<QString(M &, const Evening &)> check = {}, M *(*shared)() = nullptr) {
    Row r{QString::fromLatin1(key), QString::fromLatin1(model), nullptr, nullptr};
    r.start = [start, shared](const Evening &e) -> std::shared_ptr<RequestObj> {
        // The app's process-wide models are asked as they are.
        std::shared_ptr<M> m;
        // The empty deleter leaves a process-wide model alive when the row lets go of its pointer.
        // A class that cannot be default constructed must come with shared: without it no branch
        // sets m, and the next line would go through a null pointer. if constexpr keeps the make
        // call from being compiled for such a class.
        if (shared)
            m = std::shared_ptr<M>(shared(), [](M *) {});
        else if constexpr (std::is_default_constructible_v<M>)
            m = ModelFactory::make<M>();
        // The session has to be in place before start, which sends the request.
        m->allocContext(Session::sharedSession());
        start(*m, e);
        return m;
    };
    // r.check stays null when no check was given, since the caller tests it before the call; a
    // wrapper around an empty function would look set and throw when called. The cast back to M
    // holds because the model handed in comes from this row's own start.
    if (check)
        r.check = [check](RequestObj &m, const Evening &e) { return check(static_cast<M &>(m), e); };
    return r;
}

// The key asked through the model's own build and reply steps, with `addition`.
template <class M>
Row asks(const char *key, const char *model, fnd::Value addition = fnd::Value(),
         std::function<QString(M &, const Evening &)> check = {}) {
    // A null addition, the default, becomes an empty dictionary, so that doAPI is handed a
    // dictionary either way.
    return row<M>(key, model, [key, addition](M &m, const Evening &) {
        m.doAPI(QString::fromLatin1(key), addition.isNull() ? fnd::Value::dictionary() : addition);
    }, check);
}

// A small picture as PNG bytes, as the app uploads one.
QByteArray pngPicture(Qt::GlobalColor colour) { return sv::test::pngOf(colour); }

// Gives an empty string when the thing is there and its name when it is not. Results can therefore
// be added up: with banners and songs present but no categories, the board check returns
// "categories".
QString need(bool present, const char *what) {
    return present ? QString() : QString::fromLatin1(what);
}

// Starts from an explicit dictionary, so an empty pair list still gives a dictionary and not a
// null value, which asks would read as no addition.
fnd::Value dict(std::initializer_list<std::pair<const char *, QString>> pairs) {
    fnd::Value d = fnd::Value::dictionary();
    for (const auto &p : pairs)
        d.set(QString::fromLatin1(p.first), p.second);
    return d;
}

// The studio board: banners, categories and a channel of songs.
QString board(SquareV3 &m, const Evening &) {
    // The flags are collected over the whole list, so the three kinds of block may come in any
    // order and an empty one beside a filled one does no harm.
    bool banners = false, categories = false, songs = false;
    for (const SquareCategoryItem &b : m.allItems) {
        // A block without an object has nothing to look into, and the lines below read through the
        // pointer.
        if (!b.rrobj)
            continue;
        banners |= b.type == 1 && !b.rrobj->items.empty();
        categories |= b.type == 2 && !b.rrobj->items.empty();
        // Type 3 alone is not enough: the block's object must also be a Channel before its songs
        // can be read.
        if (auto channel = std::dynamic_pointer_cast<Channel>(b.rrobj))
            songs |= b.type == 3 && !channel->songs.empty();
    }
    return need(banners, "banners") + need(categories, "categories") + need(songs, "a channel of songs");
}

// For the boards whose make-up is not fixed here: a single block of whatever type is enough.
QString blocks(SquareV3 &m, const Evening &) {
    return need(!m.allItems.empty(), "blocks");
}

// Goes through the whole list, not just its head, and stops at the first post that lacks an id, an
// author or the large face. An empty list is a failure of its own.
QString posts(WeiBoList &m, const Evening &) {
    if (m.weiboList().empty())
        return QStringLiteral("posts");
    for (const auto &w : m.weiboList()) {
        if (w->tid().isEmpty() || w->uid().isEmpty())
            return QStringLiteral("post ids");
        if (w->face_original().isEmpty())
            return QStringLiteral("the author's large face");   // the home tab's works show it
    }
    return QString();
}

// An empty favourites or comments list is right on a fresh state, as nothing need have been
// written yet; once the evening has run it has to hold a full post.
QString postsAfterWrites(WeiBoList &m, const Evening &e) {
    return e.done ? posts(m, e) : QString();
}

// Takes the first user as the sample: it needs a uid and a nickname.
QString users(UserList &m, const Evening &) {
    if (m.userList.empty())
        return QStringLiteral("users");
    return need(!m.userList.front()->uid().isEmpty() && !m.userList.front()->nickName().isEmpty(), "user fields");
}

// Same rule for the fans, follow and like lists, which the evening's follow and like fill.
QString usersAfterWrites(UserList &m, const Evening &e) {
    return e.done ? users(m, e) : QString();
}

QString songs(Channel &m, const Evening &) {
    if (m.songs.empty())
        return QStringLiteral("songs");
    return need(!m.songs.front()->songName().isEmpty(), "song names");
}

// A uid of "0" counts as no account, as does an empty one.
QString account(Account &m, const Evening &) {
    return need(!m.uid().isEmpty() && m.uid() != "0", "uid") + need(!m.nickName().isEmpty(), "nickname");
}

QString rooms(RoomList &m, const Evening &) {
    return need(!m.roomList.empty() && !m.roomList.front()->rid.isEmpty(), "rooms");
}

QString liveUsers(LiverUserList &m, const Evening &) {
    return need(!m.userList.empty(), "users");
}

// The key is the row's label and is not passed to the model: type is what makes refresh ask for
// this list, so the two must be kept in step. setUp runs between the type and refresh because
// refresh sends the request, and a user or post id set later would come too late. Passing nullptr
// as the check accepts an empty list.
Row weiboList(const char *key, int type, std::function<QString(WeiBoList &, const Evening &)> check,
              std::function<void(WeiBoList &, const Evening &)> setUp = {}) {
    return row<WeiBoList>(key, "WeiBoList", [type, setUp](WeiBoList &m, const Evening &e) {
        m.setType(type);
        if (setUp)
            setUp(m, e);
        m.refresh();
    }, check);
}

// As with the post lists, type selects the request and key labels it. The uid defaults to kMe; the
// fans row passes 7 in its place, and the search row uses the nickname. The check defaults to
// users, so a row whose list may be empty says nullptr.
Row userList(const char *key, int type, std::function<QString(UserList &, const Evening &)> check = users,
             const QString &nickname = QString(), const QString &uid = QString::fromLatin1(kMe)) {
    return row<UserList>(key, "UserList", [type, nickname, uid](UserList &m, const Evening &) {
        m.type = type;
        m.user_id = uid;
        m.searchNickName = nickname;
        m.refresh();
    }, check);
}

Row liverUsers(const char *key, int type, bool content) {
    return row<LiverUserList>(key, "LiverUserList", [type](LiverUserList &m, const Evening &) {
        m.apiType = type;
        m.rid = QStringLiteral("1001");
        m.uid = QString::fromLatin1(kMe);
        // Type 7, the family's member list, hands refresh an argument; the room lists of types 0
        // to 6 do without.
        if (type >= 7)
            m.refresh(QStringLiteral("1"));
        else
            m.refresh();
    }, content ? std::function<QString(LiverUserList &, const Evening &)>(liveUsers) : nullptr);
}

// Builds the table anew for each caller, and its order is part of it. Rows run from top to bottom
// against one server, and some need what an earlier one left: bind comes before the Sina friends
// and unbind after them, user 7 is put on the black list, checked and taken off, and a family is
// added, read, edited and dissolved. A row moved out of its group can meet a refusal or an empty
// answer.
std::vector<Row> contract() {
    using E = const Evening &;
    const QString me = QString::fromLatin1(kMe);
    std::vector<Row> rows = {
        // Boards and catalogues.
        row<SquareV3>("content.category.aod_yq", "SquareV3", [](SquareV3 &m, E) { m.refresh(); }, board),
        row<SquareV3>("content.category.aod_live", "SquareV3", [](SquareV3 &m, E) { m.refreshLive(); }, blocks),
        row<SquareV3>("content.category.board", "SquareV3", [](SquareV3 &m, E) { m.refreshWithSquare(); }, blocks),
        row<SquareV3>("content.common.homepage", "SquareV3", [](SquareV3 &m, E) { m.refreshWithHome(); }, blocks),
        row<SquareV3>("content.common.banner", "SquareV3", [](SquareV3 &m, E) { m.refreshWithBanner(); }, blocks),
        row<LaunchViewProperty>("content.common.flashscreen", "LaunchViewProperty", [](LaunchViewProperty &m, E) { m.refresh(); }),
        row<Match>("content.category.match", "Match", [](Match &m, E) { m.refresh(); },
                   [](Match &m, E) { return need(!m.allItems.empty(), "contests"); }),
        row<Square>("content.category.toplist", "Square", [](Square &m, E) { m.refresh(); },
                    [](Square &m, E) { return need(!m.items.empty(), "lists"); }),
        row<HomePage>("content.common.home", "HomePage", [](HomePage &m, E) { m.refresh(); },
                      [](HomePage &m, E) { return need(!m.topFCs.empty() || !m.curFCs.empty(), "works"); }),
        row<Channel>("content.search.song", "Channel", [](Channel &m, E) { m.type = 1; m.key = QStringLiteral("月"); m.refresh(); }, songs),
        row<Channel>("content.search.singer", "Channel", [](Channel &m, E) { m.type = 0; m.key = QStringLiteral("木子"); m.refresh(); }, songs),
        row<Channel>("content.hot.banzou", "Channel", [](Channel &m, E) { m.type = 4; m.refresh(); }, songs),
        row<SongSearchIndex>("content.search.search_all", "SongSearchIndex",
                             [](SongSearchIndex &m, E) { m.key = QStringLiteral("月"); m.refresh(); },
                             [](SongSearchIndex &m, E) { return need(!m.songs.empty() || !m.singers.empty(), "songs or singers"); }),
        row<Song>("content.common.banzou_detail", "Song", [](Song &m, E) { m.setUid(QStringLiteral("123")); m.refresh(Session::sharedSession()); },
                  [](Song &m, E) { return need(!m.songName().isEmpty(), "name"); }),
        row<KVersion>("content.common.version_check", "KVersion", [](KVersion &m, E) { m.refresh(); },
                      [](KVersion &m, E) { return need(!m.version.isEmpty(), "version"); }, &KVersion::sharedVersion),
        row<OnOffSwitch>("content.common.property", "OnOffSwitch", [](OnOffSwitch &m, E) { m.checkIadBannerShow(); }),
        row<SNSContent>("content.common.third", "SNSContent", [](SNSContent &m, E) { m.refresh(); }),
        row<DeviceToken>("content.common.upload_pushtoken", "DeviceToken",
                         [](DeviceToken &m, E) { m.postTokenWithName(QByteArray(32, '\x5a'), QStringLiteral("singer"), fnd::Value::dictionary()); }),
        row<CheapIcon>("content.live.activity", "CheapIcon", [](CheapIcon &m, E) { m.refresh(); }),

        // Accounts.
        row<Account>("content.user.info", "Account", [me](Account &m, E) { m.setUid(me); m.refresh(Session::sharedSession()); }, account),
        row<Account>("content.user.simple_user_info", "Account", [me](Account &m, E) {
            // The same model serves both info keys: with this flag refresh asks for the short
            // form, without it, as in the row above, for the full one.
            m.setUid(me);
            m.setIsShowSimpleInfo(true);
            m.refresh(Session::sharedSession());
        }, account),
        asks<Account>("content.user.simple_user", "Account", dict({{"uid", me}})),
        row<Account>("content.user.login", "Account", [](Account &m, E) {
            // A fresh Account goes through login(), and the check then wants uid and nickname
            // filled in from the reply.
            m.initWithUser(QStringLiteral("singer"));
            m.setPassword(sv::test::devPassword());
            m.login(Session::sharedSession());
        }, account),
        row<Account>("content.common.register", "Account", [](Account &m, E) {
            // The counter outlives the table, which is built again for each pass: the first pass
            // registers guest1, the second guest2. A fixed name would be taken the second time.
            static int n = 0;
            m.initWithUser(QStringLiteral("guest%1").arg(++n));
            m.setPassword(QStringLiteral("pw"));
            m.setNickName(QStringLiteral("客人%1").arg(n));
            m.regis(Session::sharedSession());
        }),
        asks<Account>("content.common.exchange", "Account", dict({{"qvm_uid", "p1"}, {"type", "sina"}})),
        row<Account>("content.user.modify", "Account", [](Account &m, E) {
            m.modifyProfile(Session::sharedSession(), dict({{"signature", "今晚唱歌"}}));
        }),
        row<Account>("content.user.homeimage", "Account", [](Account &m, E) {
            // The server keeps the background: the request carries a picture, as the zone's does.
            fnd::Value fields = fnd::Value::dictionary();
            // The picture is stored as bytes, while dict takes strings, so the field is set by
            // hand.
            fields.set(QStringLiteral("img_path"), fnd::Value(pngPicture(Qt::darkMagenta)));
            m.modifyBackgroundImageProfile(Session::sharedSession(), fields);
        }),
        asks<Account>("content.user.uploadVideoCaptureImage", "Account"),
        asks<Account>("content.user.logout", "Account"),
        asks<Account>("content.user.bind", "Account", dict({{"type", "sina"}, {"qvm_uid", "k1"}, {"auth", "t"}})),
        // The friends of a platform are the caller's only while it is bound there: Sina Weibo's
        // between its binding and its unbinding, the others bound before the rows run.
        userList("content.user.sina_friends", 8, nullptr),
        asks<Account>("content.user.unbind", "Account", dict({{"type", "sina"}, {"qvm_uid", "k1"}})),
        row<CheckLegal>("content.user.checknickname", "CheckLegal", [](CheckLegal &m, E) { m.checkString(1, QStringLiteral("新名字")); },
                        [](CheckLegal &m, E) { return need(m.isLegal, "a free name"); }),
        row<CheckLegal>("content.user.checkusername", "CheckLegal", [](CheckLegal &m, E) { m.checkString(0, QStringLiteral("freename")); },
                        [](CheckLegal &m, E) { return need(m.isLegal, "a free name"); }),
        row<Verification>("content.common.validcode", "Verification", [](Verification &m, E) { m.getVerficationInfo(); },
                          [](Verification &m, E) { return need(!m.getVerficationImage().isNull(), "picture") + need(!m.verficationID().isEmpty(), "id"); }),
        row<Verification>("content.common.validate", "Verification", [](Verification &m, E) {
            m.setVerficationCode(QStringLiteral("----"));   // wrong: a new challenge comes back
            // The request itself still has to end well, with 3 from waitDone: the wrong code is
            // reported through status(), not as a request error.
            m.sentVerficationCode();
        }, [](Verification &m, E) { return need(m.status() == "error" && !m.verficationID().isEmpty(), "a new challenge"); }),

        // People and relations.
        userList("content.user.fans", 0, usersAfterWrites, QString(), QStringLiteral("7")),   // the singer follows 7
        userList("content.user.follow", 1, usersAfterWrites),
        userList("content.hot.people", 2),
        userList("content.user.search", 3, users, QStringLiteral("歌")),
        userList("content.user.recent_like", 6, usersAfterWrites),
        userList("content.user.user_friends", 7, nullptr),
        userList("content.user.tencent_friends", 9, nullptr),
        userList("content.user.renren_friends", 10, nullptr),
        userList("content.user.blacklist", 11, nullptr),
        row<UserRelation>("content.user.relationship", "UserRelation",
                          [](UserRelation &m, E) { m.getRelationShipWithMe(Session::sharedSession(), QStringLiteral("7")); },
                          [](UserRelation &m, const Evening &e) { return e.done ? need(m.follow, "the follow") : QString(); }),
        // A follow that is there already, or an unfollow of nobody followed, is refused (121, 122):
        // the fresh state follows 7 and lets go again before the evening follows 7 for good; after
        // the evening the pair acts on 10.
        row<UserRelation>("content.user.follownew", "UserRelation", [](UserRelation &m, const Evening &e) {
            m.followSomeOne(Session::sharedSession(), e.done ? QStringLiteral("10") : QStringLiteral("7"));
        }),
        row<UserRelation>("content.user.followdel", "UserRelation", [](UserRelation &m, const Evening &e) {
            m.unfollowSomeOne(Session::sharedSession(), e.done ? QStringLiteral("10") : QStringLiteral("7"));
        }),
        row<BlackList>("content.user.blacklistadd", "BlackList", [](BlackList &m, E) { m.addUserToBlackList(QStringLiteral("7")); }),
        row<BlackList>("content.user.blacklistcheck", "BlackList", [](BlackList &m, E) { m.checkUserRelationBlackLists(QStringLiteral("7")); },
                       [](BlackList &m, E) { return need(m.inMyBlackList, "the listed user"); }),
        row<BlackList>("content.user.blacklistdel", "BlackList", [](BlackList &m, E) { m.delUserFromBlackList(QStringLiteral("7")); }),

        // Posts and timelines.
        weiboList("content.user.recent_topics", 1, posts, [me](WeiBoList &m, E) { m.setUser_id(me); }),
        weiboList("content.user.myfriend_topics", 2, posts),
        weiboList("content.user.myfriend_topics_filter", 3, posts),
        weiboList("content.weibo.recent_topics", 4, posts),
        weiboList("content.user.myfavorite_topics", 5, postsAfterWrites, [me](WeiBoList &m, E) { m.setUser_id(me); }),
        weiboList("content.weibo.topic_comments", 6, posts,
                             [](WeiBoList &m, const Evening &e) { m.setWeibo_id(e.done ? e.tid : QStringLiteral("1001")); }),
        weiboList("content.weibo.topic_forwards", 7, nullptr, [](WeiBoList &m, E) { m.setWeibo_id(QStringLiteral("1001")); }),
        weiboList("content.user.atme_topics", 8, nullptr),
        weiboList("content.user.atme_topics_filter", 9, nullptr),
        weiboList("content.user.commentme_topics", 10, nullptr),
        weiboList("content.hot.today_topics", 12, posts),
        weiboList("content.hot.history_topics", 13, posts),
        weiboList("content.user.hechang_topics", 15, nullptr, [me](WeiBoList &m, E) { m.setUser_id(me); }),
        weiboList("content.weibo.combined_topics", 16, nullptr),
        weiboList("content.user.myfavorite_topics_short", 20, nullptr, [me](WeiBoList &m, E) { m.setUser_id(me); }),
        asks<WeiBoList>("content.user.mycomment", "WeiBoList", fnd::Value(),
                        [](WeiBoList &m, const Evening &e) { return postsAfterWrites(m, e); }),
        row<WeiBo>("content.weibo.show", "WeiBo", [](WeiBo &m, E) { m.setTid(QStringLiteral("1001")); m.refresh(); },
                   [](WeiBo &m, E) { return need(!m.uid().isEmpty() && !m.real_content().isNull(), "the post"); }),
        row<WeiBo>("content.weibo.new", "WeiBo", [](WeiBo &m, E) { m.plzfWeiBo(Session::sharedSession(), QStringLiteral("今晚"), 0, nullptr); }),
        row<WeiBo>("content.weibo.new_comment", "WeiBo", [](WeiBo &m, E) {
            m.setTid(QStringLiteral("1001"));
            // The third argument is the kind of write: 0 a new post, 1 a repost, 2 a comment, 3
            // both, as the rows here show.
            m.plzfWeiBo(Session::sharedSession(), QStringLiteral("好听"), 2, nullptr);
        }),
        row<WeiBo>("content.weibo.new_forward", "WeiBo", [](WeiBo &m, E) {
            m.setTid(QStringLiteral("1001"));
            m.plzfWeiBo(Session::sharedSession(), QStringLiteral("转发"), 1, nullptr);
        }),
        row<WeiBo>("content.weibo.new_comment_forward", "WeiBo", [](WeiBo &m, E) {
            m.setTid(QStringLiteral("1001"));
            m.plzfWeiBo(Session::sharedSession(), QStringLiteral("都要"), 3, nullptr);
        }),
        row<WeiBo>("content.weibo.favorite", "WeiBo", [](WeiBo &m, E) { m.setTid(QStringLiteral("1001")); m.collectWeibo(Session::sharedSession(), true); }),
        row<WeiBo>("content.weibo.unfavorite", "WeiBo", [](WeiBo &m, E) { m.setTid(QStringLiteral("1002")); m.collectWeibo(Session::sharedSession(), false); }),
        row<WeiBo>("content.weibo.like", "WeiBo", [](WeiBo &m, E) { m.setTid(QStringLiteral("1001")); m.setFcid(QStringLiteral("501")); m.like(); }),
        row<WeiBo>("content.weibo.del", "WeiBo", [](WeiBo &m, const Evening &e) {
            // A post of the singer's own: a fixture one first, then one the evening made for it.
            m.setTid(e.done ? e.spareTid : QStringLiteral("1003"));
            m.doAPI(QStringLiteral("content.weibo.del"));
        }),
        asks<WeiBo>("content.weibo.collect.chorus", "WeiBo", dict({{"id", "1001"}})),
        row<WeiBo>("content.url.fanchang", "WeiBo", [](WeiBo &m, E) { m.setFcid(QStringLiteral("502")); m.getVerifyCode(nullptr); },
                   [](WeiBo &m, E) { return need(m.verifyCode().toLongLong() > 0, "the size of the served file"); }),

        // Messages, notices, album.
        row<PrivateMessageList>("content.pm.getmessagelist", "PrivateMessageList", [](PrivateMessageList &m, E) { m.refresh(); },
                                [](PrivateMessageList &m, const Evening &e) { return e.done ? need(!m.messages.empty(), "conversations") : QString(); }),
        row<PrivateMessageList>("content.pm.getmessage", "PrivateMessageList", [](PrivateMessageList &m, E) { m.toUid = QStringLiteral("7"); m.refresh(); },
                                [](PrivateMessageList &m, const Evening &e) { return e.done ? need(!m.messages.empty(), "messages") : QString(); }),
        row<PrivateMessageList>("content.pm.add", "PrivateMessageList", [](PrivateMessageList &m, E) {
            m.toUid = QStringLiteral("7");
            m.send(PrivateMessage::messageWithText(QStringLiteral("你好")));
        }),
        row<PrivateMessageList>("content.pm.delete", "PrivateMessageList", [](PrivateMessageList &m, E) {
            PrivateMessage gone;
            // Not an id that a row here has made: the row asks that a delete is answered without
            // an error, and leaves the conversation with 7 alone.
            gone.messageId = QStringLiteral("999999");
            m.toUid = QStringLiteral("7");
            m.remove({gone});
        }),
        row<Notification>("content.pm.unreadinfo", "Notification", [](Notification &m, E) { m.getPrivateMessageNotification(); }, nullptr, &Notification::sharedNotification),
        row<Notification>("content.notify.notify2", "Notification", [](Notification &m, E) { m.refresh(); }, nullptr, &Notification::sharedNotification),
        row<Notification>("content.user.snsnotification", "Notification", [](Notification &m, E) { m.getSNSNotification(); }, nullptr, &Notification::sharedNotification),
        row<PhotoList>("content.album.user_album", "PhotoList", [me](PhotoList &m, E) { m.setUid(me); m.refresh(); },
                       [](PhotoList &m, const Evening &e) {
                           // The picture list may be null, so it is tested before it is read.
                           return e.done ? need(m.bimages() && !m.bimages()->isEmpty(), "pictures") : QString();
                       }),
        row<PhotoList>("content.album.user_delimage", "PhotoList", [](PhotoList &m, E) { m.removePhoto(QStringLiteral("999999")); }),
        row<PhotoList>("content.album.user_delimages", "PhotoList", [](PhotoList &m, E) {
            // Two ids travel in one field, parted by a space; removePhoto in the row above takes a
            // single one.
            m.setPid(QStringLiteral("999998 999997"));
            m.doAPI(QStringLiteral("content.album.user_delimages"));
        }),
        row<Account>("content.album.user_addimage", "Account", [](Account &m, E) {
            m.setUid(QString::fromLatin1(kMe));
            m.uploadPhoto(Session::sharedSession(), pngPicture(Qt::darkCyan));
        }),

        // Reports and logs: only sent.
        row<FeedBack>("content.feedback.banzou_lowquality", "FeedBack", [](FeedBack &m, E) { m.bzid = QStringLiteral("123"); m.reportIssue(0); }),
        row<FeedBack>("content.feedback.lyrc_error", "FeedBack", [](FeedBack &m, E) { m.bzid = QStringLiteral("123"); m.reportIssue(1); }),
        row<FeedBack>("content.feedback.lyrc_unalign", "FeedBack", [](FeedBack &m, E) { m.bzid = QStringLiteral("123"); m.reportIssue(2); }),
        row<FeedBack>("content.feedback.report", "FeedBack", [](FeedBack &m, E) {
            // The calls of reportIssue with 0 to 2 above go by bzid; 3 reports a user and is given
            // both sides and the reason.
            m.fromUid = QString::fromLatin1(kMe);
            m.toUid = QStringLiteral("7");
            m.toNickname = QStringLiteral("x");
            m.reportReason = QStringLiteral("spam");
            m.reportIssue(3);
        }),
        row<ThirdPlatformSnsLog>("content.log.sharelog", "ThirdPlatformSnsLog",
                                 [](ThirdPlatformSnsLog &m, E) { m.sendThirdPlathomSNSLogWithTid(QStringLiteral("1001"), 3); }),
        asks<RequestObj>("content.log.snslog", "SnsLogRequest2", SnsLogRequest2::record(QStringLiteral("sina"), true)),

        // Live rooms, families, gifts and payments.
        row<RoomList>("content.live.hotroom", "RoomList", [](RoomList &m, E) { m.getRoomHotRefresh(); }, rooms),
        row<RoomList>("content.live.followroom", "RoomList", [](RoomList &m, E) { m.getRoomMyFollowRefresh(); }),
        row<RoomList>("content.live.searchroom", "RoomList", [](RoomList &m, E) { m.searchText = QStringLiteral("1"); m.getRoomSearchRefresh(); }),
        row<RoomList>("content.live.tuijian_room", "RoomList", [](RoomList &m, E) { m.getRoomTuiJianRefresh(); }, rooms),
        row<RoomList>("content.family.search_family", "RoomList", [](RoomList &m, E) { m.searchText = QStringLiteral("1"); m.getFamilySearchRefresh(); }),
        asks<RoomList>("content.family.my_family", "RoomList"),
        asks<RoomList>("content.live.kickuser", "RoomList", dict({{"rid", "1001"}, {"uid", "7"}})),
        asks<RoomList>("content.live.xxx", "RoomList"),
        liverUsers("content.live.getmics", 0, false),
        liverUsers("content.live.getusers", 1, false),
        liverUsers("content.live.getusers_myfriend", 2, false),
        liverUsers("content.live.followplay", 3, false),
        liverUsers("content.live.interest", 4, false),
        liverUsers("content.live.roomrank", 5, false),
        liverUsers("content.live.whitelist", 6, false),
        liverUsers("content.family.list_member", 7, false),
        row<LiveUser>("content.live.songscore", "LiveUser", [](LiveUser &m, E) { m.rid = QStringLiteral("1001"); m.uid = QStringLiteral("7"); m.getRoomSongScore(); }),
        row<LiveUser>("content.live.checkinwhitelist", "LiveUser", [](LiveUser &m, E) { m.rid = QStringLiteral("1001"); m.uid = QStringLiteral("7"); m.checkInWhiteList(); }),
        // The caller's own room (the first new id): only a room's owner changes its white list.
        row<LiveUser>("content.live.addtowhitelist", "LiveUser", [me](LiveUser &m, E) { m.rid = QStringLiteral("60001"); m.uid = me; m.addToWhitList(); }),
        row<LiveUser>("content.live.delfromwhitelist", "LiveUser", [me](LiveUser &m, E) { m.rid = QStringLiteral("60001"); m.uid = me; m.delFromWhiteList(); }),
        row<LiveUser>("content.room_admin.add_admin", "LiveUser", [](LiveUser &m, E) { m.rid = QStringLiteral("1001"); m.AddDeputyAdmin(QStringLiteral("7")); }),
        row<LiveUser>("content.room_admin.del_admin", "LiveUser", [](LiveUser &m, E) { m.rid = QStringLiteral("1001"); m.delDeputyAdmin(QStringLiteral("7")); }),
        row<LiveServer>("content.live.sigserver", "LiveServer", [](LiveServer &m, E) { m.rid = QStringLiteral("1001"); m.getLiveServerUrl(); },
                        [](LiveServer &m, E) { return need(!m.address.isEmpty() && !m.port.isEmpty(), "the signalling server"); }),
        row<GiftList>("content.live.giftlist", "GiftList", [](GiftList &m, E) { m.getGiftList(); },
                      [](GiftList &m, E) { return need(!m.gifts.empty(), "gifts"); }),
        row<GiftList>("content.live.recentgift", "GiftList", [me](GiftList &m, E) { m.getUserGiftList(me); }),
        row<GiftList>("content.live.getgiftbyuser", "GiftList", [me](GiftList &m, E) { m.getgiftbyuserRefresh(me); }),
        row<GiftList>("content.live.getmygiftgroup", "GiftList", [me](GiftList &m, E) { m.getMyGiftGroup(me); }),
        row<Gift>("content.live.getbalance", "Gift", [](Gift &m, E) { m.SendGetMyBalance(); }),
        row<Gift>("content.gift.recharge", "Gift", [](Gift &m, E) { m.SendGiftRechargeCount(10); }),
        row<Gift>("content.live.buygift", "Gift", [](Gift &m, E) {
            // doAPI builds the request from the model's fields, so the four have to be set before
            // it.
            m.touid = QStringLiteral("7");
            m.gid = QStringLiteral("1");
            m.rid = QStringLiteral("1001");
            m.giftcount = QStringLiteral("1");
            m.doAPI(QStringLiteral("content.live.buygift"));
        }),
        row<GiftShowRule>("content.live.roomparam", "GiftShowRule", [](GiftShowRule &m, E) { m.rid = QStringLiteral("1001"); m.getGiftShowRule(); }),
        row<IAPProductList>("content.live.product", "IAPProductList", [](IAPProductList &m, E) { m.refresh(); },
                            [](IAPProductList &m, E) { return need(!m.products.empty(), "products"); }),
        row<IAPProduct>("content.live.iap_send", "IAPProduct", [](IAPProduct &m, E) {
            // The transaction lives just for this lambda; what the model sends is the receipt made
            // from it, as Base64 text. Both passes send the same transaction identifier, so the
            // server must answer a repeat without an error.
            PaymentTransaction t;
            t.transactionIdentifier = QStringLiteral("sv-contract");
            t.productIdentifier = QStringLiteral("coin100");
            m.productReceipt = QString::fromLatin1(PaymentQueue::makeReceipt(t).toBase64());
            m.sendReceipt();
        }),
        row<IAPProduct>("content.live.iap_check", "IAPProduct", [](IAPProduct &m, E) { m.productSig = QStringLiteral("1"); m.checkReceipt(); }),
        row<AlixPayOrderSonvela>("content.live.trade_pay", "AlixPayOrderSonvela", [](AlixPayOrderSonvela &m, E) { m.total_fee = QStringLiteral("6"); m.getAlixPayOrder(); }),
        row<AlixPayOrderSonvela>("content.live.trade_get_order_status", "AlixPayOrderSonvela", [](AlixPayOrderSonvela &m, E) { m.payId = QStringLiteral("1"); m.checkAlixPayOrderStatus(); }),
        row<AlixPayOrderSonvelaList>("content.live.trade_get_user_order", "AlixPayOrderSonvelaList", [](AlixPayOrderSonvelaList &m, E) { m.getUserOrdersRefresh(); }),
        row<AlixPayOrderSonvelaList>("content.live.trade_get_user_present", "AlixPayOrderSonvelaList", [](AlixPayOrderSonvelaList &m, E) { m.getUserPurchasesRefresh(); }),
        row<AlixPayOrderSonvelaList>("content.live.trade_get_trade_money", "AlixPayOrderSonvelaList", [](AlixPayOrderSonvelaList &m, E) { m.getTradeMoney(); }),
        row<Room>("content.live.getrid", "Room", [](Room &m, E) { m.getRoomId(); }),
        row<Room>("content.live.myroom", "Room", [](Room &m, E) { m.getMyRoomInfo(); }),
        // The caller's own room (the first new id, made by the row before); an edit must change
        // something, so each pass names it differently.
        row<Room>("content.live.edit", "Room", [](Room &m, E e) {
            m.rid = QStringLiteral("60001");
            m.name = e.done ? QStringLiteral("晚上的房间") : QStringLiteral("房间");
            m.editRoomInfo();
        }),
        // The caller's own family: made, read, changed and dissolved again in each pass.
        row<Room>("content.family.add_family", "Room", [](Room &m, E) {
            m.familyName = QStringLiteral("家");
            m.name = QStringLiteral("家的房间");
            m.addFamily();
        }),
        row<Room>("content.family.get_family", "Room", [](Room &m, E) { m.getFamilyInfo(QString()); }),
        row<Room>("content.family.edit_family", "Room", [](Room &m, E) { m.qqGroup = QStringLiteral("12345"); m.editFamily(); }),
        row<Room>("content.family.del_family", "Room", [](Room &m, E) { m.delFamily(); }),
        row<Room>("content.family.quit_family", "Room", [](Room &m, E) { m.fid = QStringLiteral("501"); m.quitFaimly(); }),
        row<Room>("content.family.relation_family", "Room", [](Room &m, E) { m.getFamilyRelationWithUid(QStringLiteral("7")); }),
        row<Room>("content.family.apply_count", "Room", [](Room &m, E) { m.getFamilyApplyCount(); }),
    };
    return rows;
}

// The keys whose address the app hands to a player or an image view instead of reading a reply:
// the address must answer with a body.
const std::map<QString, fnd::Value> &addressAdditions() {
    // Built on the first call and kept, so the caller may compare an iterator from one call with
    // end() from another: both belong to the same map. A key without an entry is asked with an
    // empty dictionary.
    static const std::map<QString, fnd::Value> additions = {
        {"content.url.song", dict({{"fcid", "501"}})},     {"content.url.play", dict({{"fcid", "501"}})},
        {"content.url.lyric", dict({{"bzid", "123"}})},    {"content.url.songpic", dict({{"bzid", "123"}})},
        {"content.url.singerpic", dict({{"bzid", "123"}})}, {"content.url.netlyric", dict({{"bzid", "123"}})},
    };
    return additions;
}

// Keeps the sign-in and the two passes together. The URL table's keys are split in two: those with
// a row go through a model and its reply step, the rest are fetched as plain addresses, apart from
// the named exceptions. The server's state carries over from the first pass to the evening and on
// to the second pass.
class ContractTest : public ApiStateFixture {
protected:
    // Order matters: the fixture sets itself up, then sign-in becomes required, then the singer
    // signs in. The fatal check keeps the test body from running without a session, where row
    // after row would fail for the same reason.
    void SetUp() override {
        ApiStateFixture::SetUp();
        signIns().setRequired(true);
        ASSERT_FALSE(signIn().isEmpty());
    }

    // Runs every row; the keys the table does not name are reported.
    void keepContract(const Evening &evening) {
        // The keys come from the app's bundled URL table, so a key added there is asked for here
        // without a change to this test.
        const fnd::Value table = fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile("url_config.plist")));
        QStringList keys;
        // A lambda cannot call itself by name, hence the std::function that it captures by
        // reference. It walks the nested groups and joins their names with dots: content, then
        // weibo, then new gives content.weibo.new.
        std::function<void(const QString &, const fnd::Value &)> collect = [&](const QString &prefix, const fnd::Value &group) {
            for (const auto &entry : group.entries()) {
                const QString key = prefix + u'.' + entry.first;
                // Both arms of the conditional must have the same type; collect returns void, so
                // the append is cast to void.
                entry.second.isDictionary() ? collect(key, entry.second) : void(keys << key);
            }
        };
        collect(QStringLiteral("content"), table.dictionaryForKey("content"));
        std::set<QString> covered;
        // Taken before the rows run and used for the binds just below; the registration and logout
        // rows change the session's account later on.
        const std::string sig = Session::sharedSession()->account()->verification().toStdString();
        // These two platforms get bound outside the table so that their friends rows have a
        // binding. Sina is left out, since the table binds and unbinds it itself.
        for (const char *platform : {"qq", "renren"}) {
            const QJsonObject bound =
                call("/api/content/user/bind", std::string("auth=t&qvm_uid=contract-") + platform + "&type=" + platform + "&sig=" + sig);
            EXPECT_FALSE(bound.contains("error")) << QJsonDocument(bound).toJson().toStdString();
        }
        for (const Row &r : contract()) {
            SCOPED_TRACE((r.key + QStringLiteral(" read by ") + r.model).toStdString());
            // Marked before the row runs, so a row that fails is reported once and its key is not
            // fetched a second time as an address.
            covered.insert(r.key);
            // Only a member leaves a family: the account joins the rooms file's family 501 first.
            if (r.key == QLatin1String("content.family.quit_family")) {
                // Writes into the server's own database file. The uid is read from the session at
                // this point, since rows earlier in the table change the session's account. OR
                // IGNORE lets the insert pass if the membership is already there.
                DevDatabase db;
                QString error;
                ASSERT_TRUE(db.open(dataDir + QStringLiteral("/devserver.sqlite"), &error)) << error.toStdString();
                ASSERT_TRUE(db.run("INSERT OR IGNORE INTO family_members(fid, uid, joined) VALUES(501, ?, 0)",
                                   {Session::sharedSession()->account()->uid().toLongLong()}));
            }
            // The pointer is held until the wait is over; the reply step and the check both need
            // the model alive.
            auto model = r.start(evening);
            // 3 is the status of a request that ended well. On another one the message gives the
            // error and the first 300 characters of the answer, enough to see what the server
            // said.
            const int status = waitDone(*model);
            EXPECT_EQ(status, 3) << "error " << model->error().code() << " "
                                 << model->error().description().toStdString() << ": "
                                 << model->requestResultString().left(300).toStdString();
            // A logout leaves the session to another, anonymous account, which keeps no token
            // of the user's: the rows after it sign in again.
            if (r.key == QLatin1String("content.user.logout")) {
                EXPECT_FALSE(signIn().isEmpty());
            }
            // A registration makes the new account the session's, which counts as signed in only
            // after its captcha, as in the app: the rows after it act for it.
            if (r.key == QLatin1String("content.common.register") && status == 3) {
                EXPECT_FALSE(passCaptcha().isEmpty());
            }
            // Skipped after a failed request: that failure is already reported, and the unfilled
            // model would add a second, misleading one.
            if (status == 3 && r.check) {
                const QString missing = r.check(*model, evening);
                EXPECT_TRUE(missing.isEmpty()) << "no " << missing.toStdString() << " in "
                                               << model->requestResultString().left(400).toStdString();
            }
        }
        // From here on the keys that no row covered. They are fetched straight over the network,
        // and the answer's body is looked at instead of a model.
        QNetworkAccessManager nam;
        QVMAPI api;
        for (const QString &key : keys) {
            // The exceptions are listed by hand: a key that is neither covered nor listed has to
            // pass the address check below.
            if (covered.count(key) || key.startsWith(QLatin1String("content.common.config")) ||
                key == QLatin1String("content.upload.upload_request2") || key == QLatin1String("content.upload.upload2") ||
                key == QLatin1String("content.album.fc_addcover"))
                continue;   // the configuration is read at start; the upload and the cover by the evening's Song
            // Applications to another user's family and the owner's answers to them need two
            // accounts: the family list tests (room administration) read them with the app's models.
            if (key == QLatin1String("content.family.add_apply") || key == QLatin1String("content.family.apply_list") ||
                key == QLatin1String("content.family.del_apply") || key == QLatin1String("content.family.add_member") ||
                key == QLatin1String("content.family.del_member"))
                continue;
            SCOPED_TRACE(key.toStdString());
            // A key that is new to the URL table ends here until it has a row, an address or an
            // exception. The fatal check leaves keepContract, so the keys after it are not looked
            // at in this pass.
            ASSERT_TRUE(api.isURLStatic(key)) << "the contract names no model for this key";
            RequestObj obj;
            obj.allocContext(Session::sharedSession());
            const auto it = addressAdditions().find(key);
            // doAPI hands back the address it built for the key, additions included; the GET below
            // asks exactly that address on its own.
            const QString address = obj.doAPI(key, it == addressAdditions().end() ? fnd::Value::dictionary() : it->second);
            const auto reply = qtSend(nam, "GET", QNetworkRequest(QUrl(address)));
            // A plain HTTP status, unlike the model status 3 above.
            EXPECT_EQ(reply.status, 200) << address.toStdString();
            EXPECT_FALSE(reply.body.isEmpty()) << address.toStdString();
        }
    }

    // A singer's evening: a work uploaded and posted with its cover, a comment on it, a follow, a
    // message, a favourite and an album picture, all signed in.
    Evening evening() {
        Evening e;
        // The work is written to disk first, as the upload reads it through the song's file URL.
        const QString file = ModelSession::path(4, QStringLiteral("evening.m4a"));
        QByteArray bytes;
        // Filler of 120000 bytes: 13 is odd, so the low byte runs through all 256 values before it
        // repeats.
        for (int i = 0; i < 120000; ++i)
            bytes.append(char((i * 13) & 0xff));
        EXPECT_TRUE(fnd::files::writeAtomically(file, bytes));
        auto song = ModelFactory::make<Song>();
        song->setUid(QStringLiteral("123"));
        song->setName(QStringLiteral("月亮代表我的心"));
        song->setFileURL(QUrl::fromLocalFile(file));
        song->allocContext(Session::sharedSession());
        // The upload is also the post: the text goes along, and the song holds the resulting post
        // when it is done.
        song->upload(Session::sharedSession(), QStringLiteral("今晚的歌"));
        EXPECT_EQ(waitDone(*song), 3) << song->error().code();
        // Goes back with done still false; the test then stops at its own check, and the second
        // pass does not run.
        if (!song->weibo())
            return e;
        e.tid = song->weibo()->tid();
        e.fcid = song->weibo()->fcid();

        auto comment = ModelFactory::make<WeiBo>();
        // Aimed at the new work and not at a fixture post: on the second pass the comments row
        // reads this tid and wants at least one comment.
        comment->setTid(e.tid);
        comment->allocContext(Session::sharedSession());
        comment->plzfWeiBo(Session::sharedSession(), QStringLiteral("唱得真好"), 2, nullptr);
        EXPECT_EQ(waitDone(*comment), 3) << comment->error().code();
        auto favourite = ModelFactory::make<WeiBo>();
        favourite->setTid(e.tid);
        favourite->allocContext(Session::sharedSession());
        // Fills the favourites list, which the second pass no longer accepts empty.
        favourite->collectWeibo(Session::sharedSession(), true);
        EXPECT_EQ(waitDone(*favourite), 3);
        // Reuses the table's own rows for four more writes: the follow fills the follow and fans
        // lists, the message the conversations, the picture the album and the like the recent
        // likes.
        for (const Row &r : contract())
            if (r.key == "content.user.follownew" || r.key == "content.pm.add" || r.key == "content.album.user_addimage" ||
                r.key == "content.weibo.like") {
                // e.done is still false, so the follow row picks user 7, the one the relationship
                // row asks about later.
                auto m = r.start(e);
                EXPECT_EQ(waitDone(*m), 3) << r.key.toStdString() << " " << m->error().code();
            }
        // The current session's token, so that the spare post belongs to the account that deletes
        // it.
        const std::string sig = Session::sharedSession()->account()->verification().toStdString();
        // Posted for the delete row alone: the fixture post 1003 went in the first pass.
        e.spareTid = call("/api/content/weibo/new", "content=spare&sig=" + sig).value("tid").toString();
        EXPECT_FALSE(e.spareTid.isEmpty());
        // Set last: up to here rows started with e must still see a state before the evening, and
        // an early return must not look finished.
        e.done = true;
        return e;
    }
};

// One server lives through both passes, so the second also shows that the rows can be repeated.
// The writes of the first pass are still there when the evening starts.
TEST_F(ContractTest, EveryKeyIsReadByTheAppsModelOnAFreshStateAndAfterAnEvening) {
    {
        // The inner block ends this trace before the evening starts, so a failure there is not
        // labelled as fresh state.
        SCOPED_TRACE("fresh state");
        // A default Evening has done false and no ids, which puts the rows in their fresh form. A
        // fatal failure inside leaves keepContract and not the test, so the evening still runs.
        keepContract(Evening());
    }
    const Evening e = evening();
    // Without the evening's post the second pass would ask for ids that were never filled in and
    // blame the wrong rows.
    ASSERT_TRUE(e.done);
    SCOPED_TRACE("after the evening");
    keepContract(e);
}

}  // namespace
}  // namespace sv::dev::test
