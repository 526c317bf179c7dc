/*
 * Sends the requests of a live room and its family, and fills the room from the replies. A public
 * method passes a key to doAPI; the request step in installRow uses that key to choose which
 * fields go out, and the reply step uses it to find the record, which fillFromRecord spreads over
 * the fields. The fields are therefore both input and output, and ids such as `rid` and `fid` must
 * be set before a call that needs them. A separate, smaller dictionary form serves the cache.
 */
#include "Room.h"

#include "BaseAPI.h"
#include "DeviceIdentity.h"
#include "KPostContent.h"
#include "KURL.h"
#include "ModelFactory.h"
#include "ModelSupport.h"
#include "ParserItem.h"

namespace {
const QString kEdit = QStringLiteral("content.live.edit");

// Shared by the room edit and the two family edits. "needpwd", "allowmic" and "allowvideo" go out
// on every call, so the room must hold its current settings before an edit, or default values are
// sent in their place. "allowvideo" is taken from `canVideo`, because fillFromRecord may replace
// `allowVideo` with the user's privilege.
void roomSettings(const Room *r, fnd::Value &q) {
    ModelSupport::setIfSet(q, QStringLiteral("talk_freq"), r->talkFreq);
    ModelSupport::setIfSet(q, QStringLiteral("password"), r->password);
    q.set("needpwd", QString::number(r->needPwd ? 1 : 0));
    q.set("allowmic", QString::number(r->allowMic));
    q.set("allowvideo", QString::number(r->canVideo ? 1 : 0));
    ModelSupport::setIfSet(q, QStringLiteral("type"), r->roomtype);
    ModelSupport::setIfSet(q, QStringLiteral("freegift_freq"), r->freeGiftFreq);
    ModelSupport::setIfSet(q, QStringLiteral("level_restrict"), r->levelRestrict);
}

// Moves the held picture bytes into the upload. Clearing them afterwards means a picture goes out
// with one request only: a second edit sends no picture unless setData is called again.
void coverPicture(Room *r, KURL &req) {
    if (r->data().isEmpty())
        return;
    KPostContent part;
    part.data = r->data();
    part.file_name = QStringLiteral("file.png");
    req.postBinaryParamter[QStringLiteral("img_path")] = part;
    r->setData(QByteArray());
}
}  // namespace

Room::Room(QObject *parent) : RequestObj(parent) { installRow(); }

void Room::installRow() {
    // One pair of steps serves all Room objects, so the lambdas capture nothing and take the room
    // from `args.model`.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("Room"),
        [](ParseArgs &args) {
            auto *self = static_cast<Room *>(args.model);
            const QString &k = args.key;
            KURL &req = *args.request;
            fnd::Value &q = req.getParameter;
            // The welcome text travels in the post parameters, unlike the other text settings,
            // which go into the query.
            auto welcome = [&] { ModelSupport::setIfSet(req.postParameter, QStringLiteral("welcome"), self->welcome); };
            if (k == ModelSupport::kStaticKey ||
                ModelSupport::isOneOf(k, {"content.live.getrid", "content.live.myroom"})) {
                ModelSupport::addAuth(args);
            } else if (k == kEdit) {
                // Without a room id this step adds nothing, and the picture stays held because
                // coverPicture is not reached.
                if (self->rid.isNull())
                    return;
                q.set("rid", self->rid);
                ModelSupport::setIfSet(q, QStringLiteral("roomname"), self->name);
                roomSettings(self, q);
                ModelSupport::addAuth(args);
                welcome();
                coverPicture(self, req);
            } else if (ModelSupport::isOneOf(k, {"content.family.add_family", "content.family.edit_family"})) {
                ModelSupport::setIfSet(q, QStringLiteral("fid"), self->fid);
                ModelSupport::setIfSet(q, QStringLiteral("roomname"), self->name);
                ModelSupport::setIfSet(q, QStringLiteral("family_name"), self->familyName);
                ModelSupport::setIfSet(q, QStringLiteral("qqgroup"), self->qqGroup);
                roomSettings(self, q);
                ModelSupport::addAuth(args);
                welcome();
                coverPicture(self, req);
            } else if (k == QLatin1String("content.level.roomdetail")) {
                ModelSupport::setIfSet(q, QStringLiteral("uid"), self->owner);
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
            } else if (ModelSupport::isOneOf(k, {"content.family.del_family", "content.family.add_apply", "content.family.get_family",
                                   "content.family.quit_family", "content.family.relation_family"})) {
                ModelSupport::setIfSet(q, QStringLiteral("fid"), self->fid);
                ModelSupport::addAuth(args);
            } else if (ModelSupport::isOneOf(k, {"content.family.del_apply", "content.family.add_member", "content.family.del_member"})) {
                // The addition is the user id given to delApply, addFamilyMember or
                // delFamilyMember. The family comes from this room's own `fid`, so that must
                // already be set.
                if (args.hasAddition) {
                    ModelSupport::setIfSet(q, QStringLiteral("fid"), self->fid);
                    q.set("touid", args.addition.isString() ? args.addition.toString() : args.addition.description());
                }
                ModelSupport::addAuth(args);
            } else if (k == QLatin1String("content.live.kickuser")) {
                // Only these four names are copied from the command; other entries are dropped and
                // absent ones are left out. The "rid" is the command's, not this room's.
                if (args.hasAddition)
                    for (const char *name : {"cmd", "uid", "rid", "touid"})
                        if (args.addition.contains(QLatin1String(name)))
                            q.set(QLatin1String(name), args.addition.QVMStringForKey(QLatin1String(name)));
                ModelSupport::addAuth(args);
            } else if (k == QLatin1String("content.live.roombg")) {
                ModelSupport::setIfSet(q, QStringLiteral("fid"), self->fid);
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
            } else if (k == QLatin1String("content.live.videoauth")) {
                ModelSupport::setIfSet(q, QStringLiteral("fid"), self->fid);
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
                // This request takes just "sig" from the auth parameters instead of calling
                // addAuth. `args.api` can be null, in which case "sig" is left out.
                const fnd::Value sig = args.api ? args.api->authParam().value(QStringLiteral("sig")) : fnd::Value();
                if (!sig.isNull())
                    q.set("sig", sig);
                const QString device = DeviceIdentity::uniqueDeviceIdentifier();
                if (!device.isEmpty())
                    q.set("device_id", device);
            }
        },
        [](ParseArgs &args) {
            auto *self = static_cast<Room *>(args.model);
            const fnd::Value &d = args.dict;
            // Set by fromRecord: the dictionary is the room record itself, with no "result" around
            // it, so the key plays no part.
            if (args.dictForm) {
                self->fillFromRecord(d);
                return;
            }
            const QString &k = args.key;
            const fnd::Value result = d.dictionaryForKey(QStringLiteral("result"));
            // This reply nests the record one level deeper, under "result"."room"; the replies in
            // the next branch have it directly in "result". If the record is missing,
            // fillFromRecord returns at once and the room keeps its values.
            if (k == QLatin1String("content.live.myroom")) {
                self->fillFromRecord(result.dictionaryForKey(QStringLiteral("room")));
            } else if (k == ModelSupport::kStaticKey ||
                       ModelSupport::isOneOf(k, {"content.live.getrid", "content.live.edit", "content.family.add_family",
                                                 "content.family.edit_family", "content.family.get_family"})) {
                self->fillFromRecord(result);
            } else if (k == QLatin1String("content.family.relation_family")) {
                // The words become a scale from 0 for "no" to 3 for "hasfamily". A word not listed
                // here leaves the previous value in place.
                const QString rel = result.QVMStringForKey("relation");
                if (rel == QLatin1String("hasfamily"))
                    self->familyRelationType = 3;
                else if (rel == QLatin1String("member"))
                    self->familyRelationType = 2;
                else if (rel == QLatin1String("apply"))
                    self->familyRelationType = 1;
                else if (rel == QLatin1String("no"))
                    self->familyRelationType = 0;
            } else if (k == QLatin1String("content.family.apply_count")) {
                self->familyApplyCount = int(result.integerForKey("applyCount"));
            }
        });
    Q_UNUSED(installed);
}

// Overwrites the plain fields even when the record lacks their keys, so a partial record does not
// merge with the old values. The owner and the privilege fields are the exception: they change
// only when their own dictionary is present.
void Room::fillFromRecord(const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    allowMic = int(d.integerForKey("allowmic"));
    // Both flags start from the record, but a "privilege" further down replaces `allowVideo`
    // alone. With "allowvideo" true and "videoenable"."allow" false, `canVideo` ends true and
    // `allowVideo` false.
    canVideo = allowVideo = d.boolForKey("allowvideo");
    anchor = d.QVMStringForKey("anchor");
    creator = d.QVMStringForKey("creator");
    crtime = d.QVMStringForKey("crtime");
    roomdesc = d.QVMStringForKey("roomdesc");
    status = d.QVMStringForKey("status");
    welcome = d.QVMStringForKey("welcome");
    password = d.QVMStringForKey("password");
    isOnline = d.boolForKey("isonline");
    maxUser = d.QVMStringForKey("maxuser");
    needPwd = d.boolForKey("needpwd");
    isNew = d.boolForKey("new");
    rid = d.QVMStringForKey("rid");
    // The choice depends on the key being present, not on its content: an empty "roomname" still
    // wins over a filled "name". The room type below works the same way.
    name = d.contains(QStringLiteral("roomname")) ? d.QVMStringForKey("roomname") : d.QVMStringForKey("name");
    roomtype = d.contains(QStringLiteral("type")) ? d.QVMStringForKey("type") : d.QVMStringForKey("roomtype");
    imgpathSmall = d.QVMStringForKey("img_path_s");
    imgpathNormal = d.QVMStringForKey("img_path_m");
    imgpathOriginal = d.QVMStringForKey("img_path_o");
    userCount = int(d.integerForKey("usercount"));
    fid = d.QVMStringForKey("fid");
    familyName = d.QVMStringForKey("family_name");
    familyOwner = d.QVMStringForKey("family_owner");
    qqGroup = d.QVMStringForKey("qqgroup");
    familyMemberCount = d.QVMStringForKey("population");
    talkFreq = d.QVMStringForKey("talk_freq");
    freeGiftFreq = d.QVMStringForKey("freegift_freq");
    levelRestrict = d.QVMStringForKey("level_restrict");
    const fnd::Value o = d.dictionaryForKey(QStringLiteral("owner"));
    if (o.isDictionary()) {
        // A new object is made instead of refilling the old one, so anyone still sharing the
        // previous owner sees no change.
        ownerUser = std::make_shared<SocketUser>();
        ownerUser->fillFromOwner(o);
    }
    const fnd::Value p = d.dictionaryForKey(QStringLiteral("privilege"));
    if (!p.isDictionary())
        return;
    const fnd::Value show = p.dictionaryForKey(QStringLiteral("show"));
    canShow = show.boolForKey("allow");
    showMsg = show.QVMStringForKey("msg");
    canMatch = p.dictionaryForKey(QStringLiteral("match")).boolForKey("allow");
    const fnd::Value video = p.dictionaryForKey(QStringLiteral("videoenable"));
    allowVideo = video.boolForKey("allow");
    videoMsg = video.QVMStringForKey("msg");
}

// Reads a different record layout, with the name under "name" and the type under "type" only. It
// empties `admins` and leaves fields it does not read, such as `password`, `welcome` and
// `canVideo`, as they were. "allowmic" is reduced to 0 or 1 here, whereas fillFromRecord keeps the
// number.
void Room::decoderRoom(const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    rid = d.QVMStringForKey("rid");
    name = d.QVMStringForKey("name");
    roomtype = d.QVMStringForKey("type");
    userCount = int(d.integerForKey("usercount"));
    maxUser = d.QVMStringForKey("maxuser");
    crtime = d.QVMStringForKey("crtime");
    fid = d.QVMStringForKey("fid");
    familyOwner = d.QVMStringForKey("family_owner");
    admins.clear();
    needPwd = d.boolForKey("needpwd");
    isOnline = d.boolForKey("isonline");
    allowMic = d.boolForKey("allowmic") ? 1 : 0;
    allowVideo = d.boolForKey("allowvideo");
    heartBeatInterval = int(d.integerForKey("heartbeat"));
    talkFreq = d.QVMStringForKey("talk_freq");
    freeGiftFreq = d.QVMStringForKey("freegift_freq");
    levelRestrict = d.QVMStringForKey("level_restrict");
}

// The keys in these calls must match the ones tested in installRow, since the steps choose their
// branch by comparing the text. A second argument reaches the request step as `args.addition`.
void Room::editRoomInfo() { doAPI(kEdit); }
void Room::addFamily() { doAPI(QStringLiteral("content.family.add_family")); }
void Room::editFamily() { doAPI(QStringLiteral("content.family.edit_family")); }
void Room::delFamily() { doAPI(QStringLiteral("content.family.del_family")); }
void Room::addApply() { doAPI(QStringLiteral("content.family.add_apply")); }
void Room::delApply(const QString &uid) { doAPI(QStringLiteral("content.family.del_apply"), uid); }
void Room::getFamilyInfo(const QString &familyId) {
    // The request step reads the family id from the room, so it must be stored before doAPI runs.
    // It stays set whatever the reply brings.
    fid = familyId;
    doAPI(QStringLiteral("content.family.get_family"));
}
void Room::addFamilyMember(const QString &uid) { doAPI(QStringLiteral("content.family.add_member"), uid); }
void Room::delFamilyMember(const QString &uid) { doAPI(QStringLiteral("content.family.del_member"), uid); }
void Room::quitFaimly() { doAPI(QStringLiteral("content.family.quit_family")); }
void Room::getFamilyRelationWithUid(const QString &) { doAPI(QStringLiteral("content.family.relation_family")); }
void Room::getFamilyApplyCount() { doAPI(QStringLiteral("content.family.apply_count")); }
void Room::getRoomId() { doAPI(QStringLiteral("content.live.getrid")); }
void Room::getMyRoomInfo() { doAPI(QStringLiteral("content.live.myroom")); }
void Room::kickUserFromRoom(const fnd::Value &command) { doAPI(QStringLiteral("content.live.kickuser"), command); }

void Room::refresh() {
    // The static key goes with an address set on the object; without one there is nothing to
    // reload and the call does nothing.
    if (!directAPIPath().isEmpty())
        doAPI(ModelSupport::kStaticKey);
}

// These methods return the string that doAPI gives back. The room detail and background requests
// add ids but no auth parameters, so `owner`, `rid` or `fid` should be filled first.
QString Room::getRoomWebViewUrl() { return doAPI(QStringLiteral("content.level.roomdetail")); }
QString Room::getRoomBackgroundImage() { return doAPI(QStringLiteral("content.live.roombg")); }
QString Room::getRoomApplyVideoUrl() { return doAPI(QStringLiteral("content.live.videoauth")); }
QString Room::getReceiveStreamUrl() { return doAPI(QStringLiteral("content.live.downurl")); }
QString Room::getSendStreamUrl() { return doAPI(QStringLiteral("content.live.upurl")); }

bool Room::isMyRoom() const {
    // The id in `ownerUser` comes first and `owner` is the fallback, which matters after fromDict,
    // since that creates an `ownerUser` without setting its id. An empty id is never a match, even
    // if the current user id is empty as well.
    const QString ownerId = ownerUser && !ownerUser->uid.isEmpty() ? ownerUser->uid : owner;
    return !ownerId.isEmpty() && ownerId == ModelSupport::currentUid();
}

// Writes the small cache form. Null strings are left out, and the image keys differ from those of
// a reply record, which is what lets fromStoredDict tell the two apart.
fnd::Value Room::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    auto put = [&](const char *k, const QString &v) {
        if (!v.isNull())
            d.set(QLatin1String(k), v);
    };
    put("rid", rid);
    put("img_normal", imgpathNormal);
    put("img_original", imgpathOriginal);
    put("img_small", imgpathSmall);
    put("name", name);
    put("crtime", crtime);
    if (ownerUser) {
        put("owner_level", ownerUser->level);
        put("owner_levelName", ownerUser->levelName);
        put("owner_name", ownerUser->name);
    }
    return d;
}

// Adds the family id and admins to the cache form when they are not empty. fromDict reads neither
// back; adminsOfFamilyDict recovers the admins.
fnd::Value Room::toDictWithFamily() const {
    fnd::Value d = toDict();
    if (!fid.isEmpty())
        d.set(QStringLiteral("fid"), fid);
    if (!admins.isEmpty()) {
        fnd::Value list = fnd::Value::array();
        for (const QString &uid : admins)
            list.append(uid);
        d.set(QStringLiteral("admins"), list);
    }
    return d;
}

// Accepts entries that are plain ids or dictionaries with a "uid": [{"uid":"5"}, "7", ""] gives
// "5" and "7". Order and duplicates are kept.
QStringList Room::adminsOfFamilyDict(const fnd::Value &d) {
    QStringList out;
    for (const fnd::Value &e : d.arrayForKey(QStringLiteral("admins")).items()) {
        const QString uid = e.isDictionary() ? e.QVMStringForKey("uid") : (e.isString() || e.isNumber()) ? e.description() : QString();
        if (!uid.isEmpty())
            out << uid;
    }
    return out;
}

void Room::fromDict(const fnd::Value &d) {
    rid = d.QVMStringForKey("rid");
    imgpathNormal = d.QVMStringForKey("img_normal");
    imgpathOriginal = d.QVMStringForKey("img_original");
    imgpathSmall = d.QVMStringForKey("img_small");
    name = d.QVMStringForKey("name");
    crtime = d.QVMStringForKey("crtime");
    // An owner object is created even when the dictionary has no owner keys, so `ownerUser` is
    // non-null after this call.
    ownerUser = std::make_shared<SocketUser>();
    ownerUser->level = d.QVMStringForKey("owner_level");
    ownerUser->levelName = d.QVMStringForKey("owner_levelName");
    ownerUser->name = d.QVMStringForKey("owner_name");
}

void Room::fromStoredDict(const fnd::Value &d) {
    // Keys only the cache form writes, and keys only a reply record carries.
    static const char *const cacheKeys[] = {"img_normal", "img_original", "img_small", "owner_level", "owner_levelName",
                                            "owner_name"};
    static const char *const recordKeys[] = {"roomname", "img_path_s", "img_path_m", "img_path_o", "owner", "type",
                                             "roomtype", "needpwd", "allowmic", "allowvideo", "usercount", "welcome",
                                             "password", "privilege", "maxuser", "isonline", "status", "anchor",
                                             "creator", "roomdesc", "new", "family_name", "family_owner", "qqgroup",
                                             "population", "talk_freq", "freegift_freq", "level_restrict"};
    auto hasAny = [&d](const auto &keys) {
        for (const char *k : keys)
            if (d.contains(QLatin1String(k)))
                return true;
        return false;
    };
    // One cache key is enough to select the cache form, even beside record keys.
    // {"rid","roomname"} goes to fillFromRecord, while {"rid","name"} goes to fromDict. "rid",
    // "name", "crtime" and "fid" are in neither list because both forms can hold them, so they
    // decide nothing.
    if (hasAny(recordKeys) && !hasAny(cacheKeys))
        fillFromRecord(d);
    else
        fromDict(d);
}

// Builds a room from a record already at hand by running the installed reply step directly. The
// room is made before the row is looked up because Room's constructor installs that row. If the
// row has no reply step, the result is an unfilled room, not null.
std::shared_ptr<Room> Room::fromRecord(const QString &key, const fnd::Value &record) {
    auto room = ModelFactory::make<Room>();
    const ParserItem row = BaseAPI::parseItemForClassName(QStringLiteral("Room"));
    if (row.selRet) {
        ParseArgs args;
        args.key = key;
        args.model = room.get();
        args.dict = record;
        args.dictForm = true;
        row.selRet(args);
    }
    return room;
}

// Copies field by field, because a QObject has no copy constructor; a new field is carried over
// only if a line is added here. `ownerUser` is not copied, so isMyRoom on the copy goes by
// `owner`. With a null parent the caller must delete the result.
Room *Room::copy(QObject *parent) const {
    auto *r = new Room(parent);
    r->allowMic = allowMic;
    r->allowVideo = allowVideo;
    r->crtime = crtime;
    r->canMatch = canMatch;
    r->familyOwner = familyOwner;
    r->familyName = familyName;
    r->fid = fid;
    r->imgpathSmall = imgpathSmall;
    r->imgpathNormal = imgpathNormal;
    r->imgpathOriginal = imgpathOriginal;
    r->maxUser = maxUser;
    r->needPwd = needPwd;
    r->owner = owner;
    r->familyMemberCount = familyMemberCount;
    r->qqGroup = qqGroup;
    r->rid = rid;
    r->name = name;
    r->roomtype = roomtype;
    r->userCount = userCount;
    r->welcome = welcome;
    r->talkFreq = talkFreq;
    r->showMsg = showMsg;
    r->videoMsg = videoMsg;
    r->canVideo = canVideo;
    r->freeGiftFreq = freeGiftFreq;
    r->levelRestrict = levelRestrict;
    return r;
}
