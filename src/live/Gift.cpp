/*
 * Sends gifts, tops up coins, asks for the balance and for picture addresses, and turns replies
 * and cached entries into gift fields. A Send method that takes arguments stores them in the
 * object's own fields and calls doAPI; the request step registered in installRow reads them back
 * by key, and the reply step writes the answer into the same object. Records of a reply go through
 * fillFromRecord, the smaller cache form through toDict and fromDict. The sound functions at the
 * end map a gift to a file on disk, using the names that GiftList's downloads leave there.
 */
#include "Gift.h"

#include "Account.h"
#include "BaseAPI.h"
#include "Crypto.h"
#include "Files.h"
#include "Paths.h"

#include <QRegularExpression>
#include "KURL.h"
#include "ModelFactory.h"
#include "ModelSupport.h"
#include "ParserItem.h"

// The account is made here because fillFromRecord and copyGift write to it without a null check.
Gift::Gift(QObject *parent) : RequestObj(parent), account(ModelFactory::make<Account>()) { installRow(); }

void Gift::installRow() {
    // The static makes the registration run once, with the first gift; the steps capture nothing
    // and reach the gift at hand through args.model.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("Gift"),
        [](ParseArgs &args) {
            auto *self = static_cast<Gift *>(args.model);
            fnd::Value &q = args.request->getParameter;
            const QString &k = args.key;
            if (k == QLatin1String("content.live.buygift")) {
                ModelSupport::setIfSet(q, QStringLiteral("touid"), self->touid);
                ModelSupport::setIfSet(q, QStringLiteral("gid"), self->gid);
                ModelSupport::setIfSet(q, QStringLiteral("mesg"), self->mesg);
                ModelSupport::setIfSet(q, QStringLiteral("giftcount"), self->giftcount);
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
                ModelSupport::setIfSet(q, QStringLiteral("bzid"), self->banzouID);
                ModelSupport::addAuth(args);
            } else if (k == QLatin1String("content.gift.recharge")) {
                ModelSupport::setIfSet(q, QStringLiteral("amount"), self->giftcount);
                // giftcount carries the coin amount for this request only, so it is cleared once
                // the query holds it and cannot pass for a number of gifts later.
                self->giftcount = QString();
                ModelSupport::addAuth(args);
            } else if (k == QLatin1String("content.live.getbalance")) {
                ModelSupport::addAuth(args);
            } else if (k == QLatin1String("content.live.giftimg")) {
                // The picture request takes its parameters from the dictionary given to doAPI, not
                // from the gift's fields, and adds no auth.
                if (args.hasAddition)
                    for (const auto &e : args.addition.entries())
                        q.set(e.first, e.second);
            }
        },
        [](ParseArgs &args) {
            auto *self = static_cast<Gift *>(args.model);
            if (args.dictForm) {
                self->fillFromRecord(args.dict);
                return;
            }
            const fnd::Value r = args.dict.dictionaryForKey(QStringLiteral("result"));
            // A top-up reply yields just these two values; returning here keeps fillFromRecord
            // from overwriting the other fields.
            if (args.key == QLatin1String("content.gift.recharge")) {
                self->uidText = r.QVMStringForKey("gid");
                self->balance = int(r.integerForKey("balance"));
                return;
            }
            self->fillFromRecord(r);
        });
    Q_UNUSED(installed);
}

// Assigns without asking whether a key is present, so do not count on earlier values surviving a
// shorter record. Anything that is not a dictionary leaves the gift unchanged.
void Gift::fillFromRecord(const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    gid = d.QVMStringForKey("gid");
    giftcount = d.QVMStringForKey("giftcount");
    icon = d.QVMStringForKey("icon");
    mesg = d.QVMStringForKey("mesg");
    name = d.QVMStringForKey("name");
    price = d.QVMStringForKey("price");
    recvtime = d.QVMStringForKey("recvtime");
    touid = d.QVMStringForKey("touid");
    uidText = d.QVMStringForKey("uid");
    iconPath_b = d.QVMStringForKey("iconpath_b");
    iconPath_s = d.QVMStringForKey("iconpath_s");
    tid = d.QVMStringForKey("id");
    account->setUid(d.QVMStringForKey("uid"));
    account->setGender(int(d.integerForKey("gender")));
    // "full" wins whenever the key is present, even with an empty value.
    account->setNickName(d.QVMStringForKey(d.contains(QStringLiteral("full")) ? QStringLiteral("full")
                                                                               : QStringLiteral("nickname")));
    account->checkAndSetName(d.QVMStringForKey("userName"));
    account->setFace(d.QVMStringForKey("face"));
    account->setGiftvalue(d.QVMStringForKey("giftvalue"));
    begintime = d.doubleForKey("begintime");
    endtime = d.doubleForKey("endtime");
    filetype = d.QVMStringForKey("filetype");
    playtime = float(d.floatForKey("playtime"));
    repeats = int(d.integerForKey("repeats"));
    stock = int(d.integerForKey("stock"));
    total = int(d.integerForKey("total"));
    balance = int(d.integerForKey("balance"));
    amount = int(d.integerForKey("amount"));
    inTime = d.boolForKey("intime");
    width = int(d.integerForKey("width"));
    height = int(d.integerForKey("height"));
    ifprecious = int(d.integerForKey("ifprecious"));
    sound = d.QVMStringForKey("sound");
    soundpath = d.QVMStringForKey("soundpath");
    minLevel = int(d.integerForKey("minlevel"));
    viewAt = d.QVMStringForKey("viewAt");
}

void Gift::SendGiftToUid(const QString &toUid, const QString &giftId, const QString &message, int count,
                         const QString &roomId, const QString &bzid) {
    touid = toUid;
    gid = giftId;
    mesg = message;
    giftcount = QString::asprintf("%d", count);
    rid = roomId;
    banzouID = bzid;
    doAPI(QStringLiteral("content.live.buygift"));
}

void Gift::SendGiftRechargeCount(int coins) {
    giftcount = QString::asprintf("%d", coins);
    doAPI(QStringLiteral("content.gift.recharge"));
}

void Gift::SendGetMyBalance() { doAPI(QStringLiteral("content.live.getbalance")); }

QString Gift::getGiftImageUrlByGid(const QString &giftId, int imgType) {
    fnd::Value q = fnd::Value::dictionary();
    // 0 gives "s", 1 gives "b", and another value sends an empty size. The query travels as the
    // addition, so the gift's own gid stays untouched.
    q.set("size", imgType == 0 ? QStringLiteral("s") : imgType == 1 ? QStringLiteral("b") : QStringLiteral(""));
    q.set("gid", giftId);
    return doAPI(QStringLiteral("content.live.giftimg"), q);
}

// The cache form leaves out the account, the message and the receiver. viewAt and minLevel are not
// in it either, so a gift newly made from it reports show type 3. The keys must match those read
// in fromDict.
fnd::Value Gift::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("begintime", begintime);
    d.set("endtime", endtime);
    d.set("filetype", filetype);
    d.set("gid", gid);
    d.set("iconpath_b", iconPath_b);
    d.set("iconpath_s", iconPath_s);
    d.set("intime", inTime);
    d.set("playtime", double(playtime));
    d.set("price", price);
    d.set("repeats", repeats);
    d.set("stock", stock);
    d.set("total", total);
    d.set("name", name);
    d.set("width", width);
    d.set("height", height);
    d.set("ifprecious", ifprecious);
    d.set("sound", sound);
    d.set("soundpath", soundpath);
    return d;
}

// Sets the fields toDict writes and no others; the account and the record fields stay as they
// were.
void Gift::fromDict(const fnd::Value &d) {
    begintime = d.doubleForKey("begintime");
    endtime = d.doubleForKey("endtime");
    filetype = d.QVMStringForKey("filetype");
    gid = d.QVMStringForKey("gid");
    iconPath_b = d.QVMStringForKey("iconpath_b");
    iconPath_s = d.QVMStringForKey("iconpath_s");
    inTime = d.boolForKey("intime");
    playtime = float(d.floatForKey("playtime"));
    price = d.QVMStringForKey("price");
    repeats = int(d.integerForKey("repeats"));
    stock = int(d.integerForKey("stock"));
    total = int(d.integerForKey("total"));
    name = d.QVMStringForKey("name");
    width = int(d.integerForKey("width"));
    height = int(d.integerForKey("height"));
    ifprecious = int(d.integerForKey("ifprecious"));
    sound = d.QVMStringForKey("sound");
    soundpath = d.QVMStringForKey("soundpath");
}

// A new field has to be added here by hand, or copies lose it without notice.
Gift *Gift::copyGift(QObject *parent) const {
    auto *g = new Gift(parent);
    g->gid = gid, g->giftcount = giftcount, g->icon = icon, g->iconPath_b = iconPath_b, g->iconPath_s = iconPath_s;
    g->mesg = mesg, g->name = name, g->price = price, g->recvtime = recvtime, g->touid = touid, g->uidText = uidText;
    g->tid = tid, g->filetype = filetype, g->sound = sound, g->soundpath = soundpath, g->viewAt = viewAt, g->rid = rid;
    g->banzouID = banzouID, g->begintime = begintime, g->endtime = endtime, g->playtime = playtime;
    g->repeats = repeats, g->stock = stock, g->total = total, g->balance = balance, g->amount = amount;
    g->width = width, g->height = height, g->ifprecious = ifprecious, g->minLevel = minLevel, g->inTime = inTime;
    // Copies the contents into the account the constructor made instead of sharing the pointer.
    g->account->assignFrom(*account);
    g->account->setGiftvalue(account->giftvalue());
    g->count = count;
    g->getGiftNickName = getGiftNickName, g->getGiftUserFace = getGiftUserFace, g->getGiftUserId = getGiftUserId;
    g->toNickName = toNickName;
    return g;
}

// The comparison is exact: "no" in small letters or an empty viewAt falls through to 3.
int Gift::getGiftViewShowLocationType() const {
    if (viewAt == QLatin1String("NO"))
        return 0;
    if (viewAt == QLatin1String("MSG"))
        return 1;
    if (viewAt == QLatin1String("IMG"))
        return 2;
    return 3;
}

std::vector<std::shared_ptr<Gift>> Gift::decodeGiftArrayCacehFile(const fnd::Value &array) {
    std::vector<std::shared_ptr<Gift>> out;
    for (const fnd::Value &e : array.items()) {
        // Skipped entries make the result shorter than the input, so positions in the two need not
        // match.
        if (!e.isDictionary())
            continue;
        auto g = ModelSupport::makeModel<Gift>();
        g->fromDict(e);
        out.push_back(g);
    }
    return out;
}

namespace {
// Checks text that goes into file names: a slash or a dot fails the match, so a value cannot add a
// folder or a second extension. With a limit of 8, "mp3" passes and "tar.gz" does not.
bool isPlainWord(const QString &s, int maxLength) {
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9]+$"));
    return !s.isEmpty() && s.size() <= maxLength && word.match(s).hasMatch();
}
}  // namespace

QString Gift::getSoundDirectory() { return fnd::paths::documents() + QStringLiteral("/Session/giftSounds"); }

QString Gift::getSoundOldPlist() { return fnd::paths::documents() + QStringLiteral("/Session/giftSoundsOld.plist"); }

// The MD5 turns an address with slashes into plain hex digits. Gifts with the same soundpath and
// sound share one file, and a changed address leads to a new file.
QString Gift::getSoundPath(const Gift &gift) {
    if (gift.soundpath.isEmpty() || !isPlainWord(gift.sound, 8))
        return QString();
    return QStringLiteral("%1/%2.%3").arg(getSoundDirectory(), fnd::md5Hex(gift.soundpath.toUtf8()), gift.sound);
}

QString Gift::getSoundFilePath() const {
    const QString current = getSoundPath(*this);
    if (!current.isEmpty() && fnd::files::exists(current))
        return current;
    if (isPlainWord(sound, 8)) {
        // GiftList records gid -> MD5 name after a download. When the address has changed and the
        // new file is not there yet, the earlier file is still found through this entry, provided
        // the extension is the same.
        const fnd::Value old = fnd::Value::fromPlist(fnd::files::readAll(getSoundOldPlist()));
        const QString name = old.QVMStringForKey(gid);
        if (isPlainWord(name, 64)) {
            const QString path = QStringLiteral("%1/%2.%3").arg(getSoundDirectory(), name, sound);
            if (fnd::files::exists(path))
                return path;
        }
    }
    // gid becomes part of the name here, so it has to pass the same test: gid "12" looks for
    // "gift_gid_12.mp3", whatever extension sound holds.
    if (isPlainWord(gid, 20)) {
        const QString bundled = fnd::paths::bundleFile(QStringLiteral("gift_gid_%1.mp3").arg(gid));
        if (fnd::files::exists(bundled))
            return bundled;
    }
    return QString();
}
