/*
 * Holds one room user and runs the operations on that user. The request step takes uid and rid
 * from the object itself, so they must be set before an operation starts; the two deputy calls set
 * uid from their argument. fillFromRecord() serves both this object's own replies and records
 * handed over by a list, and its key decides which extra fields are read and which replies stop
 * before the common ones.
 */
#include "LiveUser.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "Room.h"
#include "SocketUser.h"

LiveUser::LiveUser(QObject *parent) : RequestObj(parent) { installRow(); }

LiveUser::~LiveUser() = default;

void LiveUser::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("LiveUser"),
        [](ParseArgs &args) {
            auto *self = static_cast<LiveUser *>(args.model);
            fnd::Value &q = args.request->getParameter;
            if (ModelSupport::isOneOf(args.key, {"content.live.songscore", "content.live.checkinwhitelist",
                                   "content.live.delfromwhitelist", "content.live.addtowhitelist"})) {
                ModelSupport::setIfSet(q, QStringLiteral("uid"), self->uid);
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
            } else if (ModelSupport::isOneOf(args.key, {"content.room_admin.add_admin", "content.room_admin.del_admin"})) {
                ModelSupport::setIfSet(q, QStringLiteral("touid"), self->uid);
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
            }
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) {
            auto *self = static_cast<LiveUser *>(args.model);
            // With dictForm the dictionary is itself the user record. Otherwise the record sits
            // under "result", and the whole reply goes along because the white-list keys read
            // "result" as a plain value.
            if (args.dictForm)
                self->fillFromRecord(args.key, args.dict);
            else
                self->fillFromRecord(args.key, args.dict.dictionaryForKey(QStringLiteral("result")), args.dict);
        });
    Q_UNUSED(installed);
}

void LiveUser::fillFromRecord(const QString &k, const fnd::Value &d, const fnd::Value &reply) {
    // Guarded, unlike name or rid below: a reply without "uid" must not erase the uid the caller
    // set for the request.
    if (d.contains(QStringLiteral("uid")))
        uid = d.QVMStringForKey("uid");
    if (k == QLatin1String("content.live.getmics")) {
        const fnd::Value b = d.dictionaryForKey(QStringLiteral("banzou"));
        // A record without this object keeps the banzou read earlier.
        if (b.isDictionary()) {
            banzou = std::make_shared<SocketBanzou>();
            banzou->bzid = b.QVMStringForKey("bzid");
            banzou->name = b.QVMStringForKey("name");
            banzou->singer = b.QVMStringForKey("singer");
            banzou->bztime = float(b.floatForKey("bztime"));
        }
        mid = d.QVMStringForKey("mid");
    } else if (ModelSupport::isOneOf(k, {"content.live.followplay", "content.live.interest"})) {
        const fnd::Value r = d.dictionaryForKey(QStringLiteral("room"));
        if (r.isDictionary()) {
            room = ModelSupport::makeModel<Room>();
            room->fillFromRecord(r);
        }
    } else if (k == QLatin1String("content.live.checkinwhitelist")) {
        isAllowed = reply.boolForKey("result");
        // Returns before the common part, which assigns name, rid and the rest unconditionally and
        // would overwrite them from a reply that holds only an answer.
        return;
    } else if (k == QLatin1String("content.live.delfromwhitelist")) {
        return;
    } else if (k == QLatin1String("content.live.addtowhitelist")) {
        // Only "yes" and "no" change isAllowed; a different answer leaves it as it was.
        const QString r = reply.QVMStringForKey("result");
        if (r == QLatin1String("yes"))
            isAllowed = true;
        else if (r == QLatin1String("no"))
            isAllowed = false;
        return;
    } else if (ModelSupport::isOneOf(k, {"content.room_admin.add_admin", "content.room_admin.del_admin"})) {
        apiLog(k.endsWith(QLatin1String("add_admin")) ? QStringLiteral("APIKey_LiveUser_AddDeputyAdmin")
                                                       : QStringLiteral("APIKey_LiveUser_DelDeputyAdmin"));
        // Read after "uid", so when a reply carries both, "touid" wins.
        if (d.contains(QStringLiteral("touid")))
            uid = d.QVMStringForKey("touid");
    }
    // "full" wins over "name", and "name" over "nickname", which is used when it is the only one
    // present.
    name = d.contains(QStringLiteral("name")) ? d.QVMStringForKey("name") : d.QVMStringForKey("nickname");
    if (d.contains(QStringLiteral("full")))
        name = d.QVMStringForKey("full");
    rid = d.QVMStringForKey("rid");
    gender = int(d.integerForKey("gender"));
    // The fallback is built from uid, so uid has to be settled before this point.
    face = d.contains(QStringLiteral("face")) ? d.QVMStringForKey("face") : getFace();
    level = d.QVMStringForKey("level");
    levelName = d.QVMStringForKey("levelname");
    rank = int(d.integerForKey("rank"));
    rankStr = d.QVMStringForKey("rank_str");
    highscore = d.QVMStringForKey("highscore");
    score = d.QVMStringForKey("score");
    giftCount = d.QVMStringForKey("giftcount");
    giftValue = d.QVMStringForKey("giftvalue");
    songName = d.QVMStringForKey("songname");
    bzid = d.QVMStringForKey("bzid");
    auth = d.QVMStringForKey("auth");
    inFamilyRoom = d.boolForKey("infamily");
    isOnline = d.boolForKey("isonline");
    media = d.QVMStringForKey("mt");
    // Derived from level, so it must follow that assignment.
    levelImageUrl = SocketUser::getLevelImageUrl(level);
}

QString LiveUser::getFace() const { return SocketUser::faceOf(uid); }

void LiveUser::getRoomSongScore() { doAPI(QStringLiteral("content.live.songscore")); }
void LiveUser::checkInWhiteList() { doAPI(QStringLiteral("content.live.checkinwhitelist")); }
void LiveUser::addToWhitList() { doAPI(QStringLiteral("content.live.addtowhitelist")); }
void LiveUser::delFromWhiteList() { doAPI(QStringLiteral("content.live.delfromwhitelist")); }

void LiveUser::AddDeputyAdmin(const QString &userId) {
    // Stored first because the request step sends the model's uid as "touid"; the object keeps
    // this uid after the call.
    uid = userId;
    doAPI(QStringLiteral("content.room_admin.add_admin"));
}

void LiveUser::delDeputyAdmin(const QString &userId) {
    uid = userId;
    doAPI(QStringLiteral("content.room_admin.del_admin"));
}
