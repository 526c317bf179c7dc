/*
 * Loads the gift catalogue and the gift record lists, and downloads the gift sounds. The get
 * methods set what the request needs and call doAPI; the request step picks id window or page
 * number by type, and the reply step fills the paging fields, the gifts and the ad news, then
 * moves the id window for type 1. After a catalogue request afterRequest publishes the gifts by id
 * and starts the sound downloads, whose files Gift::getSoundFilePath finds later. A cached
 * catalogue enters through fromDict and is published the same way.
 */
#include "GiftList.h"

#include "BaseAPI.h"
#include "DownloadSigning.h"
#include "Gift.h"
#include "KURL.h"
#include "LivePaging.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "RadioRequestObj.h"
#include "Session.h"
#include "ApiLog.h"
#include "Crypto.h"
#include "Files.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
const QString kRecent = QStringLiteral("content.live.recentgift");
const QString kCatalogue = QStringLiteral("content.live.giftlist");
const QString kGroup = QStringLiteral("content.live.getmygiftgroup");
const QString kByUser = QStringLiteral("content.live.getgiftbyuser");
}  // namespace

GiftList::GiftList(QObject *parent) : RequestObj(parent) { installRow(); }

GiftList::~GiftList() = default;

void GiftList::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("GiftList"),
        [](ParseArgs &args) {
            auto *self = static_cast<GiftList *>(args.model);
            fnd::Value &q = args.request->getParameter;
            if (self->type == 1)
                LivePaging::idWindow(q, self->action, self->id_max, self->id_min);
            else
                LivePaging::pageParameter(q, self->action, self->page_next);
            if (args.key == kRecent) {
                ModelSupport::setIfSet(q, QStringLiteral("uid"), self->userId);
            } else if (args.key == kCatalogue) {
                ModelSupport::setIfSet(q, QStringLiteral("tag"), self->tag());
                ModelSupport::setIfSet(q, QStringLiteral("rid"), self->rid);
                // Set after the paging helper, so the catalogue asks for the page field and not
                // for a page taken from page_next.
                q.set("page", QString::number(self->page));
            } else if (args.key == kGroup || args.key == kByUser) {
                ModelSupport::setIfSet(q, QStringLiteral("uid"), self->userId);
            }
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) {
            auto *self = static_cast<GiftList *>(args.model);
            const fnd::Value r = args.dict.dictionaryForKey(QStringLiteral("result"));
            LivePaging::read(*self, r, true);
            const int total = self->total;
            if (r.contains(QStringLiteral("tag")))
                self->setTag(r.QVMStringForKey("tag"));
            const fnd::Value ad = r.dictionaryForKey(QStringLiteral("ad_news"));
            // A reply without "ad_news" keeps the earlier news.
            if (ad.isDictionary()) {
                auto news = ModelSupport::makeModel<RadioRequestObj>();
                news->fillListReply(ad);
                self->adNews = news;
            }
            // Cleared even when the reply has no usable list, so gifts does not mix two pages.
            self->gifts.clear();
            const fnd::Value list = r.arrayForKey(QStringLiteral("gifts"));
            const QString &k = args.key;
            if (list.isArray() && (k == kRecent || k == kCatalogue || k == kGroup || k == kByUser)) {
                // A refresh with a lower bound already set puts the reply's total into total_new,
                // which moveIdWindow weighs against limit.
                if (k != kByUser) {
                    if (self->action == 0 || self->id_min.isEmpty())
                        self->total = total;
                    else if (self->action == 1)
                        self->total_new = total;
                }
                for (const fnd::Value &e : list.items()) {
                    if (!e.isDictionary())
                        continue;
                    auto g = ModelSupport::makeModel<Gift>();
                    g->fillFromRecord(e);
                    self->gifts.push_back(g);
                }
            }
            // Needs the new gifts, count and total_new, so it comes last.
            if (self->type == 1)
                self->moveIdWindow();
        });
    Q_UNUSED(installed);
}

// id_max is the bound for older records, id_min the newest known id; pages are taken as newest
// first. A first page of ids 90 to 71 sets them to 70 and 90; an older page of 70 to 51 then moves
// id_max to 50 and leaves id_min at 90.
void GiftList::moveIdWindow() {
    // An empty page says nothing about the window: reading the missing ids as 0 would set the
    // upper bound to -1 and lose every older record.
    if (gifts.empty())
        return;
    const qint64 first = gifts.front()->tid.toLongLong();
    const qint64 last = gifts.back()->tid.toLongLong();
    if (id_max.isEmpty() || action == 0)
        id_max = QString::number(last - 1);
    if (count < 1 || (!id_min.isEmpty() && action != 1))
        return;
    id_min = QString::number(first);
    // There are more new records than one page holds, so a gap lies below this page. With limit
    // 20, total_new 50 and ids 140 to 121, id_max becomes 120 and the older pages run through the
    // gap.
    if (total_new > limit)
        id_max = QString::number(last - 1);
}

void GiftList::getGiftList() {
    // Type 0 is also what lets afterRequest publish the result as the catalogue.
    type = 0;
    doAPI(kCatalogue);
}

void GiftList::getUserGiftList(const QString &uid) {
    type = 1;
    action = 1;
    userId = uid;
    doAPI(kRecent);
}

void GiftList::getUserGiftListMore(const QString &uid) {
    type = 1;
    action = 0;
    userId = uid;
    doAPI(kRecent);
}

// type is not set here: paging follows its current value, which on a new object means by page
// number.
void GiftList::getgiftbyuserRefresh(const QString &uid) {
    action = 1;
    userId = uid;
    doAPI(kByUser);
}

void GiftList::getgiftbyuserMore(const QString &uid) {
    action = 0;
    userId = uid;
    doAPI(kByUser);
}

void GiftList::getMyGiftGroup(const QString &uid) {
    action = 1;
    userId = uid;
    doAPI(kGroup);
}

void GiftList::getMyGiftGroupMore(const QString &uid) {
    action = 0;
    userId = uid;
    doAPI(kGroup);
}

bool GiftList::hasMoreData() const {
    // For an id-ranged list a total above limit is enough; otherwise equal page numbers mark the
    // last page.
    if (type == 1 && total > limit)
        return true;
    return page != page_next;
}

fnd::Value GiftList::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    if (!gifts.empty()) {
        fnd::Value list = fnd::Value::array();
        for (const auto &g : gifts)
            list.append(g->toDict());
        d.set("gifts", list);
    }
    d.set("uid", uid());
    if (!tag().isNull())
        d.set("tag", tag());
    if (adNews)
        d.set("ad_news", adNews->toDict());
    return d;
}

void GiftList::fromDict(const fnd::Value &d) {
    gifts.clear();
    setTag(d.QVMStringForKey("tag"));
    const fnd::Value ad = d.dictionaryForKey(QStringLiteral("ad_news"));
    if (ad.isDictionary()) {
        adNews = ModelSupport::makeModel<RadioRequestObj>();
        adNews->fromDict(ad);
    }
    for (const fnd::Value &e : d.arrayForKey(QStringLiteral("gifts"))) {
        auto g = ModelSupport::makeModel<Gift>();
        g->fromDict(e);
        gifts.push_back(g);
    }
    // Publishing here lets getGiftById answer from cached data before a reply comes.
    publishGiftDict();
}

std::shared_ptr<Gift> GiftList::getGiftById(const QString &gid) const {
    auto it = giftDict.find(gid);
    return it == giftDict.end() ? nullptr : it->second;
}

// Status 3 counts only for the catalogue, so a record list cannot replace giftDict; status 4
// starts downloads for whatever gifts are held.
bool GiftList::afterRequest(int status) {
    RequestObj::afterRequest(status);
    if (status == 3 && type == 0 && apiKey() == kCatalogue) {
        publishGiftDict();
        preDownloadGiftSound();
    } else if (status == 4) {
        preDownloadGiftSound();
    }
    return false;
}

// When a gid occurs twice, the later gift wins in both maps. giftDict shares the Gift objects with
// the list, so they outlive gifts.clear(); the session gets dictionaries instead.
void GiftList::publishGiftDict() {
    giftDict.clear();
    fnd::Value cached = fnd::Value::dictionary();
    for (const auto &g : gifts) {
        giftDict[g->gid] = g;
        cached.set(g->gid, g->toDict());
    }
    Session::sharedSession()->setCacheMemValue(QStringLiteral("gift_dict"), cached);
}

bool GiftList::isDownloadableSound(const QString &url) {
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void GiftList::preDownloadGiftSound() {
    for (const auto &gift : gifts) {
        const QString target = Gift::getSoundPath(*gift);
        // One download per file at a time; only web addresses are fetched.
        if (target.isEmpty() || fnd::files::exists(target) || downloadQueue.count(target) ||
            !isDownloadableSound(gift->soundpath))
            continue;
        if (!fnd::files::createDirectories(Gift::getSoundDirectory()))
            apiLog(QStringLiteral("gift sound folder not created"));
        if (!network_)
            network_ = new QNetworkAccessManager(this);
        QNetworkRequest request{QUrl(gift->soundpath)};
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(10000);
        DownloadSigning::sign(request);
        QNetworkReply *reply = network_->get(request);
        // Marks the file as being fetched, so a second gift with the same sound, or another call,
        // skips it until the finished handler erases the entry.
        downloadQueue[target] = gift;
        // Copied for the handler, because a new reply may clear gifts before the download ends.
        const QString gid = gift->gid;
        const QString name = fnd::md5Hex(gift->soundpath.toUtf8());
        // Stops an oversized file early. total is -1 while the length is unknown, hence the check
        // on the received bytes too. abort() leads to finished, where the failure is logged and
        // the queue entry removed.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            if (received > kMaxSoundBytes || total > kMaxSoundBytes)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, target, gid, name] {
            reply->deleteLater();
            // Erased before the checks, so a later call may try a failed download again.
            downloadQueue.erase(target);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
            if (reply->error() != QNetworkReply::NoError || status >= 400 || bytes.size() > kMaxSoundBytes) {
                apiLog(QStringLiteral("gift sound download failed: %1").arg(reply->errorString()));
                return;
            }
            if (!fnd::files::writeAtomically(target, bytes)) {
                apiLog(QStringLiteral("gift sound not written"));
                return;
            }
            // Comes after the file is written, so the entry does not name a sound that failed to
            // save. The plist is read again to keep the other gifts' entries; the recorded name
            // has no extension, which getSoundFilePath adds.
            fnd::Value old = fnd::Value::fromPlist(fnd::files::readAll(Gift::getSoundOldPlist()));
            if (!old.isDictionary())
                old = fnd::Value::dictionary();
            old.set(gid, name);
            fnd::files::writeAtomically(Gift::getSoundOldPlist(), old.toPlist());
            emit soundDownloaded(gid);
        });
    }
}
