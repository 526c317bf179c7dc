// The rows of the older server interface. Its requests name the operation with "mod" and "code"
// on the posts host's general endpoint (or a path of their own); the form carries the
// authentication fields. Its replies are read by the same reply steps as the current interface,
// once an error reply has been turned into the table's error of its code and the relative
// addresses have been completed on the fixed hosts.

#include "PZRAPI.h"

#include "Account.h"
#include "AppLog.h"
#include "CheckLegal.h"
#include "ContextError.h"
#include "DeviceToken.h"
#include "Files.h"
#include "KPostContent.h"
#include "KURL.h"
#include "KVersion.h"
#include "ModelSupport.h"
#include "Notification.h"
#include "ParamList.h"
#include "PhotoList.h"
#include "PrivateMessageList.h"
#include "Song.h"
#include "UserList.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <algorithm>
#include <limits>

namespace {

using P = ParamList::Pair;

bool is(const QString &key, const char *name) { return key == QLatin1String(name); }

// Copies the stored authentication entries into the form. An entry of the same name is replaced
// and the others stay, so whatever a build step sets after this call wins over the authentication
// fields.
void addAuth(ParseArgs &a) { ParamList::merge(a.request->postParameter, a.api->authParam()); }

// The entry named by `except` is left out because imagePart sends it as a file part of the same
// name; without this it would travel twice. An addition that is not a dictionary adds nothing.
void additionToForm(ParseArgs &a, const char *except = nullptr) {
    if (!a.hasAddition || !a.addition.isDictionary())
        return;
    for (const auto &e : a.addition.entries())
        if (!except || e.first != QLatin1String(except))
            a.request->postParameter.set(e.first, e.second);
}

// The bytes of an addition entry as the file part "file.png" under the entry's name.
void imagePart(ParseArgs &a, const char *field) {
    const fnd::Value img = a.addition.value(QLatin1String(field));
    // Without the entry no file part is made. An entry that is set but holds no data still makes a
    // part, with empty bytes.
    if (img.isNull())
        return;
    KPostContent part;
    part.file_name = QStringLiteral("file.png");
    part.data = img.isData() ? img.toData() : QByteArray();
    a.request->postBinaryParamter[QLatin1String(field)] = part;
}

// The reply step of a legacy row: an error reply becomes the table's error of its code (the
// server's message is not used); otherwise the relative addresses are completed and the
// class's own reply step reads the reply, then `after` (if any).
ParserItem::Step legacyReply(const QString &cls, ParserItem::Step after = {}) {
    // `cls` and `after` are captured by copy, since the step runs long after legacyReply has
    // returned.
    return [cls, after](ParseArgs &a) {
        // The error test looks only at replies that did not come in as dictForm. The early return
        // leaves the model's other fields as they were: neither the class's reply step nor `after`
        // sees an error reply.
        if (!a.dictForm && a.dict.contains(QStringLiteral("error"))) {
            a.model->setError(ContextError::errorFromNumber(int(a.dict.integerForKey(QStringLiteral("code")))));
            return;
        }
        // Must come before the class's reply step, which copies addresses out of a.dict into the
        // model; completed later, the model would keep the relative ones. The cast relies on these
        // rows being installed by PZRAPI itself.
        if (a.dict.isDictionary())
            a.dict = static_cast<PZRAPI *>(a.api)->completeAddresses(a.key, a.dict);
        // Looked up when the reply arrives, not when the row is made. Some classes fill the class
        // table late, PrivateMessageList for one from its constructor, so a lookup at installation
        // could find no steps yet.
        const ParserItem row = BaseAPI::parseItemForClassName(cls);
        if (row.selRet)
            row.selRet(a);
        // Runs last, so it works on a model that the class's own step has already filled and on a
        // reply whose addresses are complete.
        if (after)
            after(a);
    };
}

// The class table's build step of a class whose request is the same in both interfaces.
ParserItem::Step sameBuild(const QString &cls) {
    // The table is asked at each call, as in legacyReply, so the steps of a class may be
    // registered after the rows. A class without a build step leaves the request untouched.
    return [cls](ParseArgs &a) {
        const ParserItem row = BaseAPI::parseItemForClassName(cls);
        if (row.sel)
            row.sel(a);
    };
}

// ---- build steps ----

void buildAccount(ParseArgs &a) {
    // The cast gives null for a model that is no Account, and the step then leaves the request as
    // it is.
    auto *acc = qobject_cast<Account *>(a.model);
    if (!acc || !a.request)
        return;
    fnd::Value &q = a.request->getParameter;
    fnd::Value &f = a.request->postParameter;
    const QString &k = a.key;
    // Login has to store the new digest in the API object before addAuth reads it back. With the
    // two swapped, the login form would carry the credentials of the previous user, or none.
    if (is(k, "content.user.login")) {
        const QString digest = Account::passwordDigest(acc->userName(), acc->password());
        acc->setPassMd5(digest);
        a.api->setAuth(acc->userName(), digest);
    }
    addAuth(a);
    // fill stops at the first null value, so the optional value stands last: with a null uid the
    // request still names "mod" and "code" and lacks only "uid".
    if (is(k, "content.user.info")) {
        ParamList::fill(q, {{"mod", "user"}, {"code", "show"}, {"uid", acc->uid()}});
    } else if (is(k, "content.user.login")) {
        ParamList::fill(q, {{"mod", "user"}, {"code", "show"}});
    } else if (is(k, "content.common.register")) {
        // The addition goes in first, so the account's own fields replace entries of the same
        // name. fillSkipping is used here because the fields are independent: a null mail must not
        // drop the user name, password and nickname after it, as fill would.
        ParamList::fill(q, {{"mod", "public"}, {"code", "register2"}});
        additionToForm(a);
        ParamList::fillSkipping(f, {{"email", acc->mail()},
                                    {"username", acc->userName()},
                                    {"password", acc->password()},
                                    {"nickname", acc->nickName()}});
    } else if (is(k, "content.user.modify")) {
        // The picture is kept out of the plain fields and sent as the file part "img_path"; the
        // rest of the addition travels as form entries.
        ParamList::fill(q, {{"mod", "user"}, {"code", "modify"}});
        additionToForm(a, "img_path");
        imagePart(a, "img_path");
    } else if (is(k, "content.album.user_addimage")) {
        // The upload of an album photo is built here, on the account, with the picture under
        // "file"; buildPhotos covers the album query and the deletions.
        q.set("type", "add_image");
        additionToForm(a, "file");
        imagePart(a, "file");
    } else if (is(k, "content.common.exchange") || is(k, "content.user.bind") || is(k, "content.user.unbind") ||
               is(k, "xxxx")) {
        // The keys differ in "mod" as well as "code". For example "content.user.bind" gives "user"
        // and "bind", while "xxxx" falls through to the last choice and gives "public" and
        // "bindmaster".
        const bool isPublic = is(k, "content.common.exchange") || is(k, "xxxx");
        const char *code = is(k, "content.common.exchange") ? "exchange2"
                           : is(k, "content.user.bind")     ? "bind"
                           : is(k, "content.user.unbind")   ? "unbind"
                                                            : "bindmaster";
        ParamList::fill(q, {{"mod", isPublic ? "public" : "user"}, {"code", code}});
        additionToForm(a);
    }
}

void buildWeibo(ParseArgs &a) {
    auto *w = static_cast<WeiBo *>(a.model);
    fnd::Value &q = a.request->getParameter;
    const QString &k = a.key;
    // A text addition is used as it is, another kind by its description. Without an addition the
    // text is null, which the post branch tells apart from an empty one: null leaves "content"
    // out, empty is sent.
    const QString text = a.hasAddition ? (a.addition.isString() ? a.addition.toString() : a.addition.description())
                                       : QString();
    if (is(k, "content.url.song")) {
        ParamList::fill(q, {{"type", "bzurl"}, {"fcid", w->fcid()}});
        return;   // static addresses carry no form
    }
    if (is(k, "content.url.lyric")) {
        ParamList::fill(q, {{"bzid", w->bzid()}});
        return;
    }
    // The two address requests have returned by now, so only the remaining keys get the
    // authentication form.
    addAuth(a);
    if (is(k, "content.weibo.favorite") || is(k, "content.weibo.unfavorite")) {
        ParamList::fill(q, {{"mod", "topic"},
                            {"code", is(k, "content.weibo.favorite") ? "favorite" : "unfavorite"},
                            {"id", w->tid()}});
    } else if (k.startsWith(QLatin1String("content.weibo.new"))) {
        // Maps the key to the kind of post: "content.weibo.new_comment" gives "reply",
        // "content.weibo.new_comment_forward" gives "both". A key that merely shares the prefix
        // gives null, and the step ends with nothing but the authentication added.
        const char *type = is(k, "content.weibo.new")                   ? "first"
                           : is(k, "content.weibo.new_comment")         ? "reply"
                           : is(k, "content.weibo.new_forward")         ? "forward"
                           : is(k, "content.weibo.new_comment_forward") ? "both"
                                                                        : nullptr;
        if (!type)
            return;
        // "totid" stands last on purpose of fill's rule: a post without a parent topic has a null
        // tid and loses only that pair, keeping "mod", "code" and "type".
        ParamList::fill(q, {{"mod", "topic"}, {"code", "add"}, {"type", type}, {"totid", w->tid()}});
        if (!text.isNull())
            a.request->postParameter.set("content", text);
    } else if (is(k, "content.weibo.like")) {
        ParamList::fill(q, {{"type", "like"}, {"fcid", w->fcid()}});
    } else if (is(k, "content.weibo.del")) {
        ParamList::fill(q, {{"mod", "topic"}, {"code", "delete"}, {"id", w->tid()}});
    }
}

// Each list key gets its own fixed parameters on top of the common paging. The texts,
// "histroyfanchang" included, go to the server exactly as spelt, so they must not be changed on
// this side alone.
void buildWeiboList(ParseArgs &a) {
    auto *l = static_cast<WeiBoList *>(a.model);
    KURL &r = *a.request;
    fnd::Value &q = r.getParameter;
    const QString &k = a.key;
    // For these two keys the list model supplies the address itself, replacing the one the request
    // came with.
    if (is(k, "api_access_page") || is(k, "api_access_timeline"))
        r.baseURL = l->directAPIPath();
    // Paging goes in before the parameters of the key, so these win should a name occur in both.
    l->addPaging(q, l->accessType == 2 || is(k, "api_access_page"));
    if (is(k, "content.user.commentme_topics"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "commentmy"}});
    else if (is(k, "content.user.atme_topics"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "atmy"}});
    else if (is(k, "content.user.myfriend_topics"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "myfriendtopic"}, {"type", "first"}});
    else if (is(k, "content.weibo.recent_topics"))
        ParamList::fill(q, {{"mod", "public"}, {"code", "topic"}});
    else if (is(k, "content.user.recent_topics"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "topic"}, {"type", "first"}, {"uid", l->user_id()}});
    else if (is(k, "content.user.myfavorite_topics"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "myfavorite"}});
    else if (is(k, "content.weibo.topic_comments"))
        ParamList::fill(q, {{"mod", "topic"}, {"code", "comment"}, {"id", l->weibo_id()}});
    else if (is(k, "content.user.mycomment"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "mycomment"}});
    else if (is(k, "content.hot.banzou"))
        q.set("type", "banzou");
    else if (is(k, "content.hot.today_topics"))
        ParamList::fill(q, {{"type", "todayfanchang"}, {"bzid", l->bzid()}});
    else if (is(k, "content.hot.history_topics"))
        ParamList::fill(q, {{"type", "histroyfanchang"}, {"bzid", l->bzid()}});
    else if (is(k, "api_weibolist_hechang"))
        ParamList::fill(q, {{"mod", "public"}, {"code", "listtogether"}});
    else if (is(k, "content.user.hechang_topics"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "listtogether"}, {"uid", l->user_id()}});
    else if (is(k, "content.weibo.combined_topics"))
        ParamList::fill(q, {{"mod", "public"}, {"code", "listtogether"}, {"yqid", l->yqid()}});
    // Reached by every key; one that matches no branch is sent with paging and authentication
    // alone.
    addAuth(a);
}

void buildUserList(ParseArgs &a) {
    auto *l = static_cast<UserList *>(a.model);
    fnd::Value &q = a.request->getParameter;
    const QString &k = a.key;
    // A null and an empty id both mean the current user, so the screens of one's own fans and
    // follows need not set it.
    const QString uid = l->user_id.isEmpty() ? ModelSupport::currentUid() : l->user_id;
    if (is(k, "content.user.fans"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "fans"}, {"uid", uid}});
    else if (is(k, "content.user.follow"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "follow"}, {"uid", uid}});
    else if (is(k, "content.user.search"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "search"}, {"nickname", l->searchNickName}});
    else if (is(k, "content.hot.people"))
        q.set("type", "people");
    else if (is(k, "api_user_top_ranking"))
        q.set("type", "listpeople");
    else if (is(k, "content.user.recent_like"))
        ParamList::fill(q, {{"code", "recentlike"}, {"uid", uid}});
    else if (is(k, "content.user.user_friends"))
        ParamList::fill(q, {{"code", "myfriends"}, {"uid", uid}});
    // Set apart from the fill calls above, so a null nickname or uid that cuts one of those lists
    // short never costs the request its count and page.
    q.set("count", QString::number(l->limit));
    q.set("page", QString::number(l->requestedPage()));
    addAuth(a);
}

// The key of the blocks call. nextSong returns it and buildSong tests for it, so both must use
// this one constant or the second upload stage would not be recognised.
constexpr const char *kUpload = "content.upload.upload2";

// One request per block still missing. The map is the text of the first reply: position i
// "1" means block i is stored; a text starting with "-" stores nothing.
void buildSongBlocks(ParseArgs &a) {
    auto *s = static_cast<Song *>(a.model);
    // The map is the second element of the addition array. If it is missing or no text, the map
    // stays empty, and with an empty map no block counts as stored, so the whole file is sent.
    const QString map = a.addition.isArray() && a.addition.count() >= 2 && a.addition.at(1).isString()
                            ? a.addition.at(1).toString().trimmed()
                            : QString();
    const QString path = s->filePath();
    const qint64 size = fnd::files::size(path);
    // An empty or unreadable size ends the upload with an error on the song and no request in
    // a.list.
    if (size <= 0) {
        appLog(QStringLiteral("Song upload: nothing to send at %1").arg(path));
        s->setError(ContextError::errorFromNumber(17));
        return;
    }
    // The largest size accepted is 4294967295 bytes, the top of an unsigned 32-bit number; a file
    // of exactly 4 GiB is one byte too long.
    if (size > qint64(std::numeric_limits<std::uint32_t>::max())) {
        appLog(QStringLiteral("Song upload: file too large"));
        s->setError(ContextError::errorFromNumber(17));
        return;
    }
    const qint64 block = PZRAPI::kBlockSize;
    // Rounds up so that a partial last block counts. 600000 bytes make 2 full blocks and 75712
    // bytes over, hence 3; 524288 bytes are exactly 2.
    const qint64 blocks = size / block + (size % block ? 1 : 0);
    // One form serves all blocks of the file. The values set last, "time", "blocks" and
    // "song_size", replace any of the same name from the authentication or the song's own
    // parameters.
    fnd::Value form = a.api->authParam();
    ParamList::merge(form, s->requestParam());
    form.set("time", s->fileTimeParameter());
    form.set("blocks", QString::number(blocks));
    form.set("song_size", QString::number(size));
    // A refusal text such as "-1" is no map, so its characters must not be read as block flags:
    // the "1" in it would otherwise mark block 1 as stored.
    const bool useMap = !map.startsWith(QLatin1Char('-'));
    // The callback answers whether block i is stored already. With 3 blocks, the map "101" leaves
    // only block 1 to send, and the shorter map "1" leaves blocks 1 and 2, because positions past
    // its end count as missing.
    Song::appendBlockRequests(*a.list, a.api->urlForApiKey(QLatin1String(kUpload)), form, path, size, block,
                              [&](qint64 i) { return useMap && i < map.size() && map.at(i) == QLatin1Char('1'); });
}

void buildSong(ParseArgs &a) {
    // Handled before anything touches a.request: this call puts its requests, one a block, into
    // a.list instead.
    if (is(a.key, kUpload)) {
        buildSongBlocks(a);
        return;
    }
    auto *s = static_cast<Song *>(a.model);
    KURL &r = *a.request;
    fnd::Value &q = r.getParameter;
    const QString &k = a.key;
    // The song's own path is the whole address, and the request goes out without parameters or
    // authentication.
    if (is(k, "api_song_download")) {
        r.baseURL = s->path();
        r.type = KURL::Plain;
    } else if (is(k, "content.common.banzou_detail")) {
        ParamList::fill(q, {{"type", "info"}, {"bzid", s->bzid()}});
        addAuth(a);
    } else if (is(k, "content.url.fanchang")) {
        ParamList::fill(q, {{"type", "info"}, {"fcid", s->fcid()}});
        addAuth(a);
    } else if (is(k, "content.upload.upload_request2")) {
        // Here the authentication travels in the query, not in the form. "time" is set last and
        // comes from the same call as in the blocks form, so both stages name the file's time
        // alike.
        ParamList::merge(q, a.api->authParam());
        ParamList::merge(q, s->requestParam());
        q.set("time", s->fileTimeParameter());
    }
}

// The first upload reply is a plain text: "+" every block is stored, "-2" the server refuses
// the upload, anything else is the block map for the blocks call.
QString nextSong(ParseArgs &a) {
    // Trimmed first, so that a line break around the reply does not hide the leading sign.
    const QString text = a.text.trimmed();
    if (text.startsWith(QLatin1Char('+')))
        return QString();
    // Only a text starting with "-2" stops the upload with an error. Another negative reply, such
    // as "-1", goes on to the blocks call, where the leading "-" makes buildSongBlocks ignore it
    // as a map and send every block.
    if (text.startsWith(QLatin1String("-2"))) {
        a.model->setError(RequestError(QStringLiteral("SongError"), 118));
        return QString();
    }
    return QLatin1String(kUpload);
}

// The token joins the authentication fields in the form, while the user name goes into the query.
void buildDeviceToken(ParseArgs &a) {
    auto *t = static_cast<DeviceToken *>(a.model);
    addAuth(a);
    a.request->postParameter.set("dev_token", DeviceToken::tokenDescription(t->token));
    ModelSupport::setIfSet(a.request->getParameter, QStringLiteral("username"), t->userName);
}

// Both requests speak of the current user, but only the first names the uid; it stands last in its
// list, so a null one drops nothing else.
void buildNotification(ParseArgs &a) {
    fnd::Value &q = a.request->getParameter;
    if (is(a.key, "content.notify.notify2"))
        ParamList::fill(q, {{"mod", "user"}, {"code", "notify"}, {"uid", ModelSupport::currentUid()}});
    else if (is(a.key, "content.pm.unreadinfo"))
        q.set("code", "unreadinfo");
    addAuth(a);
}

// Only the board key has a parameter of its own; the other radio keys are told apart by their
// address and carry just the form.
void buildRadio(ParseArgs &a) {
    if (is(a.key, "content.category.board"))
        a.request->getParameter.set("type", "category");
    addAuth(a);
}

// The same request as the current interface, with the list operations named by "code".
void buildMessages(ParseArgs &a) {
    // The class's step must run first. It sets "code" itself for adding and deleting but not for
    // the lists, where the last part of the key is the code: "content.pm.getmessage" gives
    // "getmessage".
    sameBuild(QStringLiteral("PrivateMessageList"))(a);
    if (is(a.key, "content.pm.getmessagelist") || is(a.key, "content.pm.getmessage"))
        a.request->getParameter.set("code", a.key.section(QLatin1Char('.'), -1));
}

// Both deletion keys build the same request; "pids" takes whatever the list holds in its pid.
void buildPhotos(ParseArgs &a) {
    auto *l = static_cast<PhotoList *>(a.model);
    fnd::Value &q = a.request->getParameter;
    addAuth(a);
    if (is(a.key, "content.album.user_album"))
        ParamList::fill(q, {{"type", "album"}, {"uid", l->uid()}});
    else if (is(a.key, "content.album.user_delimage") || is(a.key, "content.album.user_delimages"))
        ParamList::fill(q, {{"type", "delete_image"}, {"pids", l->pid()}});
}

// For classes whose address says everything: not even the authentication fields are added.
void nothing(ParseArgs &) {}

// The version reply also says whether the caches should be cleared.
void versionAfter(ParseArgs &a) {
    // Reached only for a reply without an error, as legacyReply returns early otherwise, so an
    // error never changes the cache flag.
    auto *v = static_cast<KVersion *>(a.model);
    v->needRemoveCache = a.dict.boolForKey(QStringLiteral("clear_cache"));
}

}  // namespace

// Gives each of the classes below its own row on this API object. The rows differ in their build
// step and in a few extras; the reply step is the same wrapper for all of them.
void PZRAPI::installRows() {
    auto row = [this](const char *cls, ParserItem::Step sel, ParserItem::Step after = {},
                      ParserItem::NextStep next = {}, ParserItem::ValidStep valid = {}) {
        ParserItem item;
        // The name has to be set before legacyReply is called below, because the wrapper keeps a
        // copy of it to find the class's own reply step.
        item.className = QLatin1String(cls);
        item.stem = item.className;
        item.auth = true;
        item.sel = std::move(sel);
        item.selRet = legacyReply(item.className, std::move(after));
        item.selNext = std::move(next);
        item.selValid = std::move(valid);
        installOwnRow(std::move(item));
    };
    row("Account", buildAccount);
    // The extra step answers false for the two picture keys and true for every other key of the
    // class.
    row("WeiBo", buildWeibo, {}, {}, [](const QString &key) {
        return key != QLatin1String("content.url.singerpic") && key != QLatin1String("content.url.songpic");
    });
    row("WeiBoList", buildWeiboList);
    // Rows with sameBuild send the request of the class table unchanged; what sets them apart here
    // is the handling of errors and relative addresses in the reply.
    row("Channel", sameBuild(QStringLiteral("Channel")));
    row("UserList", buildUserList);
    row("UserRelation", sameBuild(QStringLiteral("UserRelation")));
    // The only row with a next step: nextSong reads the first upload reply and decides whether the
    // blocks call follows.
    row("Song", buildSong, {}, nextSong);
    row("MainCategory", nothing);
    row("SingerList", nothing);
    row("PhotoList", buildPhotos);
    // The only row with a step after the class's own reply step.
    row("KVersion", nothing, versionAfter);
    row("DeviceToken", buildDeviceToken);
    row("Notification", buildNotification);
    row("RadioRequestObj", buildRadio);
    row("CheckLegal", sameBuild(QStringLiteral("CheckLegal")));
    row("PrivateMessageList", buildMessages);
}
