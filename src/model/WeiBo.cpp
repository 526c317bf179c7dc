/*
 * Moves a feed post between server objects, live fields and cache dictionaries, and sends the
 * requests that act on it. doAPI starts a request, buildWeibo adds the parameters its key needs,
 * replyWeibo stores the answer in the same post, and afterRequest closes it and wakes a waiting
 * caller. fillFromPost and fromDict rebuild the answered post and the chorus partner recursively.
 * The player methods then look through the post and these two for the recording to play, name or
 * find on disk.
 */
#include "WeiBo.h"

#include "Account.h"
#include "BaseAPI.h"
#include "Files.h"
#include "KURL.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "ModelSupport.h"
#include "ParamList.h"
#include "Session.h"
#include "SongContext.h"
#include "StringCustom.h"
#include "StringMD5.h"
#include "AppLog.h"
#include "WeiBoCounts.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Replies under kList and kHome are the post object itself, while kShow wraps it in "result";
// replyWeibo unwraps accordingly.
const QString kList = QStringLiteral("api_weibo_list");
const QString kHome = QStringLiteral("content.common.home");
const QString kShow = QStringLiteral("content.weibo.show");

// Size 1 gives "t", for example; a number outside 0 to 2 gives an empty string that is not null.
QString sizeCode(int size) {
    switch (size) {
    case 0: return QStringLiteral("s");
    case 1: return QStringLiteral("t");
    case 2: return QStringLiteral("b");
    default: return QStringLiteral("");
    }
}

// The singer picture address of one size, as the song picture key builds it.
QString singerPicture(BaseAPI *api, const QString &singer, const QString &size) {
    KURL r(api->urlForApiKey(QStringLiteral("content.url.songpic")));
    ParamList::fill(r.getParameter, {{"artist", singer}, {"size", size}});
    return r.urlEncode();
}

// Chooses the parameters by key. The song, lyric, cover and play addresses switch auth off, which
// keeps the account's authentication parameters out of them; other keys, even those no branch
// names, get them merged into the post body.
void buildWeibo(ParseArgs &a) {
    auto *w = static_cast<WeiBo *>(a.model);
    KURL &r = *a.request;
    fnd::Value &q = r.getParameter;
    const QString &key = a.key;
    // Stays null when the request has no addition. The branches below test for that: a null text
    // leaves "content" out, while an empty one is still set. An addition that is not a string goes
    // out as its description.
    const QString text = a.hasAddition ? (a.addition.isString() ? a.addition.toString() : a.addition.description())
                                       : QString();
    bool auth = true;
    if (key == QLatin1String("content.url.song")) {
        ParamList::fill(q, {{"type", "bzurl"}, {"fcid", w->fcid()}});
        auth = false;
    } else if (key == QLatin1String("content.url.lyric")) {
        ParamList::fill(q, {{"bzid", w->bzid()}});
        auth = false;
    } else if (key == QLatin1String("content.album.fc_cover") || key == QLatin1String("content.album.fc_cover_data")) {
        ParamList::fill(q, {{"uid", w->uid()}, {"fcid", w->fcid()}, {"bzid", w->bzid()}, {"artist", w->song_singer()},
                            {"show_user", w->replyTo() ? "1" : "0"}});
        auth = false;
    } else if (key == QLatin1String("content.url.play")) {
        auth = false;
    } else if (key == QLatin1String("content.weibo.favorite")) {
        ParamList::fill(q, {{"id", w->tid()}});
    } else if (key == QLatin1String("content.weibo.unfavorite")) {
        ParamList::fill(q, {{"mod", "topic"}, {"code", "unfavorite"}, {"id", w->tid()}});
    } else if (key.startsWith(QLatin1String("content.weibo.new"))) {
        // The prefix also matches the comment and forward keys, so the exact key decides the type:
        // new_comment gives "reply" and new_comment_forward gives "both".
        QString type;
        if (key == QLatin1String("content.weibo.new"))
            type = QStringLiteral("first");
        else if (key == QLatin1String("content.weibo.new_comment"))
            type = QStringLiteral("reply");
        else if (key == QLatin1String("content.weibo.new_forward"))
            type = QStringLiteral("forward");
        else if (key == QLatin1String("content.weibo.new_comment_forward"))
            type = QStringLiteral("both");
        // The entry being added answers this post, so this post's own tid travels as "totid".
        ParamList::fill(q, {{"mod", "topic"}, {"code", "add"}, {"type", type}, {"totid", w->tid()}});
        if (!text.isNull())
            r.postParameter.set("content", text);
    } else if (key == QLatin1String("content.weibo.collect.chorus")) {
        ParamList::fill(q, {{"type", "first"}, {"fcid", w->fcid()}});
        if (!text.isNull())
            r.postParameter.set("content", text);
    } else if (key == QLatin1String("content.weibo.like")) {
        ParamList::fill(q, {{"type", "like"}, {"fcid", w->fcid()}});
    } else if (key == QLatin1String("content.weibo.del")) {
        ParamList::fill(q, {{"mod", "topic"}, {"code", "delete"}, {"id", w->tid()}});
    } else if (key == kShow) {
        ParamList::fill(q, {{"id", w->tid()}});
    } else if (key == ModelSupport::kFanchangKey) {
        // A forward or comment may carry no recording id of its own; the question is then about
        // the work it answers.
        QString fcid = w->fcid();
        if (fcid.isEmpty() && w->replyTo())
            fcid = w->replyTo()->fcid();
        ParamList::fill(q, {{"type", "info"}, {"fcid", fcid.isEmpty() ? QString() : fcid}});
    } else if (key == QLatin1String("content.level.levelimg")) {
        if (a.addition.isDictionary())
            ParamList::merge(q, a.addition);
    }
    if (auth)
        ParamList::merge(r.postParameter, a.api->authParam());
}

void replyWeibo(ParseArgs &a) {
    auto *w = static_cast<WeiBo *>(a.model);
    const fnd::Value &d = a.dict;
    // An error ends the step before any branch below can store a field from the reply.
    if (d.contains(QStringLiteral("error"))) {
        BaseAPI::dealWithNormalError(w, d);
        return;
    }
    const QString &key = a.key;
    if (key == kShow || key == ModelSupport::kStaticKey) {
        w->fillFromPost(d.dictionaryForKey(QStringLiteral("result")));
        return;
    }
    if (key == kList || key == kHome) {
        w->fillFromPost(d);
        return;
    }
    if (key == QLatin1String("content.weibo.favorite") || key == QLatin1String("content.weibo.unfavorite")) {
        w->setBCollectOrUnCollectSuc(d.QVMStringForKey("result") == QLatin1String("ok"));
    } else if (key == QLatin1String("content.weibo.like")) {
        w->setLikedCount(d.dictionaryForKey("result").QVMStringForKey("count"));
    } else if (key == QLatin1String("content.weibo.del")) {
        appLog(QStringLiteral("delete %1").arg(d.value("result").description()));
    } else if (key == ModelSupport::kFanchangKey) {
        // The size is kept as text in verifyCode, where verify() compares it with a file's length;
        // the type becomes the file extension.
        w->setVerifyCode(d.QVMStringForKey("size"));
        w->setMedia_type(d.QVMStringForKey("type"));
    }
}

// The picture keys are plain GETs of their addition (the default row).
bool validWeibo(const QString &key) {
    return key != QLatin1String("content.url.singerpic") && key != QLatin1String("content.url.songpic");
}

// Initialising this constant registers the steps, and the constructor reads it so that it counts
// as used.
const bool kWeiBoRowsInstalled = BaseAPI::installSteps(QStringLiteral("WeiBo"), buildWeibo, replyWeibo, {}, validWeibo);

}  // namespace

WeiBo::WeiBo(QObject *parent) : RequestObj(parent) { (void)kWeiBoRowsInstalled; }

WeiBo::~WeiBo() { endRequests(); }

// For example, "name=A&x&fcid=7=8" gives name "A" and fcid "7": "x" has a single part and is
// skipped, and "8" is a third part that is not read. Nothing is percent-decoded here.
fnd::Value WeiBo::contentParameters(const QString &content) {
    fnd::Value out = fnd::Value::dictionary();
    for (const QString &piece : content.split(u'&')) {
        const QStringList parts = piece.split(u'=');
        if (parts.size() >= 2)
            out.set(parts.at(0), parts.at(1));
    }
    return out;
}

void WeiBo::fillFromPost(const fnd::Value &p) {
    if (!p.isDictionary())
        return;
    BaseAPI *api = ModelSession::api();
    m_tid = p.QVMStringForKey("tid");
    m_uid = p.QVMStringForKey("uid");
    m_username = p.QVMStringForKey("username");
    m_content = p.QVMStringForKey("content");
    // The server sends a word and the post keeps a number, so "reply" becomes 2 and "forward"
    // becomes 1. A word not listed leaves m_type as it was.
    const QString type = p.QVMStringForKey("type");
    if (type == QLatin1String("first"))
        m_type = 0;
    else if (type == QLatin1String("reply"))
        m_type = 2;
    else if (type == QLatin1String("forward"))
        m_type = 1;
    else if (type == QLatin1String("both"))
        m_type = 3;

    // The content of a work is itself a parameter string, so the song's name, singer and ids are
    // taken out of it. A null content leaves these fields as they were.
    if (!m_content.isNull()) {
        const fnd::Value params = contentParameters(m_content);
        m_song_name = params.QVMStringForKey("name");
        m_song_singer = params.QVMStringForKey("artist");
        m_bzid = params.QVMStringForKey("bzid");
        m_fcid = params.QVMStringForKey("fcid");
        if (params.QVMStringForKey("media") == QLatin1String("v"))
            m_isVideo = true;
        // With an fcid the visible text is the "real" parameter; without one it is the whole
        // content. So "fcid=5&real=Hi" shows "Hi", and a comment "Nice song" is taken as it
        // stands.
        QString real = !m_fcid.isEmpty() ? params.QVMStringForKey("real") : m_content;
        real.replace(u'\n', u' ');
        // A null text stays null and does not go through the emoji replacement; titleContent tests
        // for null.
        m_real_content = real.isNull() ? QString() : custom::replaceEmojiBin(real);
        // The addresses are built on one the API object supplies; without that object the three
        // picture fields keep their values.
        if (api) {
            m_singer_pic = singerPicture(api, m_song_singer, QStringLiteral("m"));
            m_singer_pic_small = singerPicture(api, m_song_singer, QStringLiteral("s"));
            m_singer_pic_big = singerPicture(api, m_song_singer, QStringLiteral("b"));
        }
    }
    // Has to follow the content block, which also writes m_fcid: when "yqid" is present it decides
    // the recording id, whatever the content said.
    if (p.contains("yqid"))
        m_fcid = p.QVMStringForKey("yqid");
    m_replys = p.QVMStringForKey("replys");
    m_forwards = p.QVMStringForKey("forwards");
    m_totid = p.QVMStringForKey("totid");
    m_nickname = p.QVMStringForKey("nickname");
    // Keeps the plain nickname before "full" may replace the shown one, so this copy must come
    // first.
    m_realNickname = m_nickname;
    if (p.contains("full"))
        m_nickname = p.QVMStringForKey("full");
    m_addtime = p.QVMStringForKey("addtime");
    m_from_string = p.QVMStringForKey("from_string");
    m_is_vote = p.QVMStringForKey("is_vote");
    m_face_url = p.QVMStringForKey("face_url");
    m_face = p.QVMStringForKey("face");
    m_face_small = p.QVMStringForKey("face_small");
    m_validate = p.QVMStringForKey("validate");
    m_level = p.QVMStringForKey("level");
    m_face_original = p.QVMStringForKey("face_original");
    m_gender_ta = p.QVMStringForKey("gender_ta");
    m_likedCount = p.QVMStringForKey("liked_count");
    m_listenedCount = p.QVMStringForKey("listened_count");
    m_fansCount = p.QVMStringForKey("fans_count");
    m_gender = int(p.integerForKey("gender"));
    m_isInvited = p.boolForKey("is_invite");
    m_levelName = p.QVMStringForKey("levelname");
    m_hcCount = p.QVMStringForKey("hc_count");
    m_auth = p.QVMStringForKey("auth");
    m_cover_url = p.QVMStringForKey("cover_img");
    m_favoriteCount = p.QVMStringForKey("favorite_count");

    // A totid of "0" means the post answers nothing, so an answered post from an earlier fill is
    // dropped. Any other totid without "to_topics" leaves m_replyTo alone, and isDeleted() judges
    // that case.
    if (m_totid == QLatin1String("0")) {
        m_replyTo.reset();
    } else {
        fnd::Value to = p.dictionaryForKey("to_topics");
        if (to.isDictionary()) {
            // The counts show on the answered work, not on the forward.
            to.set("liked_count", m_likedCount.isNull() ? fnd::Value() : fnd::Value(m_likedCount));
            to.set("listened_count", m_listenedCount.isNull() ? fnd::Value() : fnd::Value(m_listenedCount));
            // The counts were written into `to` before it is decoded, so the recursive fill picks
            // them up. A forward that arrives with 12 likes ends with "0", and the work it answers
            // ends with 12.
            m_likedCount = QStringLiteral("0");
            m_listenedCount = QStringLiteral("0");
            auto reply = ModelFactory::make<WeiBo>();
            reply->fillFromPost(to);
            m_replyTo = reply;
        }
    }
    const fnd::Value partner = p.dictionaryForKey("combined_topics");
    if (partner.isDictionary()) {
        auto c = ModelFactory::make<WeiBo>();
        c->fillFromPost(partner);
        m_combinedBy = c;
        // The answered post gets the same partner object, replacing one its own fill may have
        // found, so both give the same partner to singerName2.
        if (m_replyTo)
            m_replyTo->setCombinedBy(c);
    }
}

// True in exactly the cases where songPost() finds a recording.
bool WeiBo::isValid() const {
    return hasSong() || (m_replyTo && m_replyTo->hasSong()) || (m_combinedBy && m_combinedBy->hasSong());
}

// A post without a tid counts as deleted. So does a forward or comment (types 1 to 3) that names
// an original, say totid "57", when no answered post is held. toLongLong gives 0 for null or
// non-numeric text, so such a totid does not count as naming one.
bool WeiBo::isDeleted() const {
    if (m_tid.isEmpty())
        return true;
    return !m_replyTo && m_totid.toLongLong() > 0 && m_type >= 1 && m_type <= 3;
}

bool WeiBo::isMe() const { return m_uid == ModelSession::currentUid(); }

// ---- actions ----

void WeiBo::plzfWeiBo(Session *, const QString &text, int type, WeiBo *) {
    // The type code is the index, so the order must match the codes listed in the header: 3 picks
    // new_comment_forward. Code 6 has no key and falls through to the current one, like any number
    // out of range.
    static const char *keys[] = {"content.weibo.new",      "content.weibo.new_forward", "content.weibo.new_comment",
                                 "content.weibo.new_comment_forward", "content.weibo.favorite",
                                 "content.weibo.unfavorite"};
    QString key;
    if (type >= 0 && type <= 5)
        key = QString::fromLatin1(keys[type]);
    else if (type == 7)
        key = QStringLiteral("content.weibo.collect.chorus");
    else
        key = apiKey();
    // The text goes along with each key, but buildWeibo reads it only for the "new" keys and the
    // chorus collect.
    doAPI(key, fnd::Value(text));
}

void WeiBo::deleteWeibo(QObject *observer, fnd::Observable::Handler handler, void *context) {
    allocContext(ModelSession::session());
    // The parameter `context` hides the member function of that name, hence the explicit this->.
    // The observer is attached before doAPI starts the request, so it is in place for the first
    // change of "status"; favorite() and unfavorite() keep the same order.
    this->context()->addObserver(observer, QStringLiteral("status"), std::move(handler), context);
    doAPI(QStringLiteral("content.weibo.del"));
}

void WeiBo::favorite(QObject *observer, fnd::Observable::Handler handler, void *context) {
    allocContext(ModelSession::session());
    this->context()->addObserver(observer, QStringLiteral("status"), std::move(handler), context);
    doAPI(QStringLiteral("content.weibo.favorite"));
}

void WeiBo::unfavorite(QObject *observer, fnd::Observable::Handler handler, void *context) {
    allocContext(ModelSession::session());
    this->context()->addObserver(observer, QStringLiteral("status"), std::move(handler), context);
    doAPI(QStringLiteral("content.weibo.unfavorite"));
}

// Sends the same keys as favorite() and unfavorite() but attaches no observer; replyWeibo records
// the outcome in bCollectOrUnCollectSuc.
void WeiBo::collectWeibo(Session *, bool isCollect) {
    doAPI(isCollect ? QStringLiteral("content.weibo.favorite") : QStringLiteral("content.weibo.unfavorite"));
}

void WeiBo::like() { doAPI(QStringLiteral("content.weibo.like")); }

// A post with a direct path is fetched through the static key, any other by its tid. replyWeibo
// expects the post under "result" in both cases.
void WeiBo::refresh() { doAPI(directAPIPath().isEmpty() ? kShow : ModelSupport::kStaticKey); }

// ---- addresses ----

QString WeiBo::staticURL(const QString &key, const fnd::Value &addition) { return doAPI(key, addition); }

QString WeiBo::getSongUrl() { return staticURL(QStringLiteral("content.url.song")); }

QString WeiBo::getSongPic() {
    // validWeibo turns this key down, so the artist and size have to travel in the addition
    // instead of coming from buildWeibo.
    fnd::Value add = fnd::Value::dictionary();
    ParamList::fill(add, {{"artist", m_song_singer}, {"size", "b"}});
    const QString url = staticURL(QStringLiteral("content.url.songpic"), add);
    appLog(QStringLiteral("path = %1").arg(url));
    return url;
}

QString WeiBo::cover_url() {
    // Only a null address is asked for; an empty one counts as known. fillFromPost overwrites the
    // kept value with "cover_img", so after a fill without it the address is asked for again.
    if (m_cover_url.isNull())
        m_cover_url = staticURL(QStringLiteral("content.album.fc_cover"));
    return m_cover_url;
}

QString WeiBo::cover_url_data() {
    if (m_cover_url_data.isNull())
        m_cover_url_data = staticURL(QStringLiteral("content.album.fc_cover_data"));
    return m_cover_url_data;
}

QString WeiBo::play_url_data() { return staticURL(QStringLiteral("content.url.play")); }

QString WeiBo::getLevelImage(int size) {
    fnd::Value add = fnd::Value::dictionary();
    // buildWeibo merges this dictionary into the query: size 2 on a post of level 7 asks with size
    // "b" and lid "7".
    ParamList::fill(add, {{"size", sizeCode(size)}, {"lid", m_level}});
    return staticURL(QStringLiteral("content.level.levelimg"), add);
}

// ---- player item ----

const WeiBo *WeiBo::songPost() const {
    // The post's own recording comes first, then the answered post's, then the partner's. The
    // result is nullptr when none has one, so callers must test it.
    if (hasSong())
        return this;
    if (m_replyTo && m_replyTo->hasSong())
        return m_replyTo.get();
    if (m_combinedBy && m_combinedBy->hasSong())
        return m_combinedBy.get();
    return nullptr;
}

// The cast to const selects the other overload; without it this method would call itself without
// end. Dropping const again is allowed because the call came through a non-const post.
WeiBo *WeiBo::songPost() { return const_cast<WeiBo *>(static_cast<const WeiBo *>(this)->songPost()); }

// Unlike songPost(), this leaves the partner out and never returns null.
const WeiBo *WeiBo::countsPost() const {
    if (!hasSong() && m_replyTo && m_replyTo->hasSong())
        return m_replyTo.get();
    return this;
}

WeiBo *WeiBo::countsPost() { return const_cast<WeiBo *>(static_cast<const WeiBo *>(this)->countsPost()); }

QString WeiBo::singerName() const {
    // The answered post's singer goes before this post's own, even when it is null. "Unknown"
    // replaces null only, so an empty name is returned as it is.
    const QString s = m_replyTo ? m_replyTo->song_singer() : m_song_singer;
    return s.isNull() ? QStringLiteral("Unknown") : s;
}

QString WeiBo::singerName2() const {
    QString s;
    // An answered post by A with partner B reads "A&B". Without an answered post this author is
    // joined with the partner, or stands alone when the partner is deleted. A joined text is never
    // null, so "Unknown" can appear only for a single name.
    if (m_replyTo) {
        s = m_replyTo->nickname();
        if (m_combinedBy)
            s = s + u'&' + m_combinedBy->nickname();
    } else if (m_combinedBy) {
        s = m_combinedBy->isDeleted() ? m_nickname : m_nickname + u'&' + m_combinedBy->nickname();
    } else {
        s = m_nickname;
    }
    return s.isNull() ? QStringLiteral("Unknown") : s;
}

QString WeiBo::songName() const {
    if (m_replyTo)
        return m_replyTo->song_name();
    // A deleted partner is passed over, and the post's own song name is used instead.
    if (m_combinedBy && !m_combinedBy->isDeleted())
        return m_combinedBy->song_name();
    return m_song_name;
}

QUrl WeiBo::songURL() {
    const QString local = localPath();
    // A saved copy goes before the network address. localPath() also returns a path when no file
    // is there, so existence is checked here.
    if (!local.isEmpty() && fnd::files::exists(local))
        return QUrl::fromLocalFile(local);
    if (WeiBo *p = songPost()) {
        // Built on a bare post of the same recording: asking a static key cancels the running
        // request of the post it is asked on, and lists ask for this address (to find a saved
        // copy) while the post fetches its play information for a download.
        WeiBo bare;
        // The fcid is enough, because the song branch of buildWeibo reads no other field of the
        // post.
        bare.setFcid(p->fcid());
        const QString url = bare.getSongUrl();
        if (!url.isEmpty())
            return QUrl(url);
    }
    return QUrl();
}

QUrl WeiBo::lycURL() {
    if (WeiBo *p = songPost()) {
        // Asked on the post that carries the recording, since buildWeibo takes the bzid from the
        // post the request belongs to.
        const QString url = p->staticURL(QStringLiteral("content.url.lyric"));
        if (!url.isEmpty())
            return QUrl(url);
    }
    return QUrl();
}

QUrl WeiBo::pictureURL() {
    WeiBo *p = songPost();
    if (!p)
        return QUrl();
    // The author's original face picture stands in when the cover address is null; an empty
    // address is not replaced.
    QString url = p->cover_url();
    if (url.isNull())
        url = p->face_original();
    return url.isNull() ? QUrl() : QUrl(url);
}

QString WeiBo::titleContent() const {
    const WeiBo *p = songPost();
    return p && !p->real_content().isNull() ? p->real_content() : QStringLiteral("");
}

QString WeiBo::playUid() const {
    // A forward or comment uses the tid of the work it answers. localPath() builds the file name
    // from it, so one saved copy serves the work and its forwards.
    if (!hasSong() && m_replyTo && m_replyTo->hasSong())
        return m_replyTo->tid();
    return m_tid;
}

QString WeiBo::extension() const { return m_media_type.isEmpty() ? QStringLiteral("mp4") : m_media_type; }

QString WeiBo::localPath() const {
    const QString stem = md5::MD5StringLowercase(playUid());
    // A saved copy takes the media type the server gave ("m4a" for the AAC works); a post read
    // back from a play list no longer knows that type, so every type a work comes in is looked for.
    for (const char *ext : {"mp3", "mp4", "aac", "m4a"}) {
        // The first type found wins, so an mp3 goes before an m4a of the same work. The 5 is the
        // number filePathType() returns, and the two must stay equal.
        const QString p = ModelSession::path(5, stem + u'.' + QLatin1String(ext));
        if (fnd::files::exists(p))
            return p;
    }
    // With no file on disk the path still gets a name, ending in "mp4" until a media type has been
    // set.
    return ModelSession::path(5, stem + u'.' + extension());
}

bool WeiBo::hasLocalSong() const { return fnd::files::exists(localPath()); }

void WeiBo::getVerifyCode(VerifyBlock block) {
    // A known size is answered at once, before this call returns. Otherwise the block waits in
    // m_codeBlock until afterRequest runs it; there is one such slot, so a later call takes the
    // place of a waiting one.
    if (!m_verifyCode.isNull()) {
        if (block)
            block(this, false);
        return;
    }
    m_codeBlock = std::move(block);
    doAPI(ModelSupport::kFanchangKey);
}

bool WeiBo::verify(const QString &path) {
    // Null, non-numeric and zero sizes all end here. Clearing the field makes the next
    // getVerifyCode() ask the server, where a leftover "0" would be handed out as known.
    if (m_verifyCode.toLongLong() <= 0) {
        m_verifyCode = QString();
        return false;
    }
    // With no file there is nothing to compare, so the answer is true and the expected size is
    // kept.
    if (!fnd::files::exists(path))
        return true;
    const qint64 size = fnd::files::size(path);
    appLog(QStringLiteral("%1 size %2, realsize %3").arg(m_tid, m_verifyCode).arg(size));
    if (size == m_verifyCode.toLongLong())
        return true;
    // A file of 4000 bytes where "5000" was announced is removed. The size is forgotten as well,
    // so the next getVerifyCode() asks for it again.
    QFile::remove(path);
    m_verifyCode = QString();
    return false;
}

bool WeiBo::afterRequest(int status) {
    // The request is over whatever the outcome: screens read isStarted to know one is running.
    setIsStarted(false);
    if (apiKey() == ModelSupport::kFanchangKey && m_codeBlock) {
        // The block is taken out of the member before it runs, so it may call getVerifyCode()
        // again and store a new block that nothing here wipes. The explicit reset is needed
        // because a moved-from std::function has an unspecified value.
        VerifyBlock block = std::move(m_codeBlock);
        m_codeBlock = nullptr;
        block(this, status == 4);
    }
    // An action the server took changed this post's counts: every screen that shows them follows.
    static const QSet<QString> counted{QStringLiteral("content.weibo.favorite"), QStringLiteral("content.weibo.unfavorite"),
                                       QStringLiteral("content.weibo.like"), QStringLiteral("content.weibo.new_comment"),
                                       QStringLiteral("content.weibo.new_forward"),
                                       QStringLiteral("content.weibo.new_comment_forward")};
    if (status == 3 && counted.contains(apiKey()))
        WeiBoCounts::reread(m_tid);
    return false;
}

// ---- cache coding ----

fnd::Value WeiBo::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    auto text = [&d](const char *key, const QString &v) {
        // Null strings are left out so that fromDict gives them back as null. getVerifyCode()
        // depends on this, since it asks the server only when the size is null.
        if (!v.isNull())
            d.set(QLatin1String(key), v);
    };
    text("tid", m_tid);
    text("uid", m_uid);
    text("username", m_username);
    text("content", m_content);
    // The number is stored here, not the server's word, and keys such as "likedCount" differ from
    // the server's "liked_count". A cached dictionary must therefore be read with fromDict, not
    // fillFromPost.
    d.set("type", m_type);
    text("replys", m_replys);
    text("forwards", m_forwards);
    text("totid", m_totid);
    text("nickname", m_nickname);
    text("realnickname", m_realNickname);
    text("addtime", m_addtime);
    text("from_string", m_from_string);
    text("is_vote", m_is_vote);
    text("validate", m_validate);
    text("gender_ta", m_gender_ta);
    text("face_url", m_face_url);
    text("face", m_face);
    text("face_small", m_face_small);
    text("face_original", m_face_original);
    text("level", m_level);
    text("levelname", m_levelName);
    d.set("gender", m_gender);
    text("auth", m_auth);
    text("song_name", m_song_name);
    text("song_singer", m_song_singer);
    text("bzid", m_bzid);
    text("fcid", m_fcid);
    d.set("is_video", m_isVideo);
    text("real_content", m_real_content);
    text("song_url", m_song_url);
    text("singer_pic", m_singer_pic);
    text("singer_pic_small", m_singer_pic_small);
    text("singer_pic_big", m_singer_pic_big);
    text("listenedCount", m_listenedCount);
    text("likedCount", m_likedCount);
    text("fansCount", m_fansCount);
    text("hcCount", m_hcCount);
    d.set("is_invite", m_isInvited);
    text("verify_code", m_verifyCode);
    // Both linked posts are stored whole, so the links must never form a loop or this recursion
    // would not end. A partner shared with the answered post is written twice and comes back as
    // two objects.
    if (m_replyTo)
        d.set("replyTo", m_replyTo->toDict());
    if (m_combinedBy)
        d.set("combinedBy", m_combinedBy->toDict());
    // The media type, the cover addresses and the favourite count are not stored, so a post read
    // back has to ask for its cover anew.
    return d;
}

void WeiBo::fromDict(const fnd::Value &d) {
    auto text = [&d](const char *key) {
        // A value stored as something other than a string, such as a number, is accepted through
        // its description.
        const fnd::Value &v = d.value(QLatin1String(key));
        return v.isNull() ? QString() : (v.isString() ? v.toString() : v.description());
    };
    m_tid = text("tid");
    m_uid = text("uid");
    m_username = text("username");
    m_content = text("content");
    m_type = int(d.integerForKey("type"));
    m_replys = text("replys");
    m_forwards = text("forwards");
    m_totid = text("totid");
    m_nickname = text("nickname");
    m_realNickname = text("realnickname");
    m_addtime = text("addtime");
    m_from_string = text("from_string");
    m_is_vote = text("is_vote");
    m_validate = text("validate");
    m_gender_ta = text("gender_ta");
    m_face_url = text("face_url");
    m_face = text("face");
    m_face_small = text("face_small");
    m_face_original = text("face_original");
    m_level = text("level");
    m_levelName = text("levelname");
    m_gender = int(d.integerForKey("gender"));
    m_auth = text("auth");
    m_song_name = text("song_name");
    m_song_singer = text("song_singer");
    m_bzid = text("bzid");
    m_fcid = text("fcid");
    m_isVideo = d.boolForKey("is_video");
    m_real_content = text("real_content");
    m_song_url = text("song_url");
    m_singer_pic = text("singer_pic");
    m_singer_pic_small = text("singer_pic_small");
    m_singer_pic_big = text("singer_pic_big");
    m_listenedCount = text("listenedCount");
    m_likedCount = text("likedCount");
    m_fansCount = text("fansCount");
    m_hcCount = text("hcCount");
    m_isInvited = d.boolForKey("is_invite");
    m_verifyCode = text("verify_code");
    const fnd::Value to = d.dictionaryForKey("replyTo");
    // An absent or empty dictionary leaves m_replyTo untouched; the partner below follows the same
    // rule.
    if (to.isDictionary() && to.count() > 0) {
        auto w = ModelFactory::make<WeiBo>();
        w->fromDict(to);
        m_replyTo = w;
    }
    const fnd::Value by = d.dictionaryForKey("combinedBy");
    if (by.isDictionary() && by.count() > 0) {
        auto w = ModelFactory::make<WeiBo>();
        w->fromDict(by);
        m_combinedBy = w;
    }
}

// A deep copy by way of the cache form: the answered post and the partner become new objects, so
// changes to them do not reach the original. What toDict leaves out is not copied either.
std::shared_ptr<WeiBo> WeiBo::copy() const {
    auto w = ModelFactory::make<WeiBo>();
    // The direct path is not in the dictionary and is carried over separately; refresh() chooses
    // its key by it.
    w->setDirectAPIPath(directAPIPath());
    w->fromDict(toDict());
    return w;
}
