/*
 * Requests an album or the deletion of photos and keeps the pictures as a big and a small list
 * matched by position. The public methods prepare uid_ and pid_ and call doAPI; the build step
 * turns these fields into parameters, and the reply step hands the answer to fillFromReply. The
 * fields must therefore be set before doAPI is called.
 */
#include "PhotoList.h"

#include "AppLog.h"
#include "BaseAPI.h"
#include "ParamList.h"

namespace {

const QString kAlbum = QStringLiteral("content.album.user_album");
const QString kPhotoDelete = QStringLiteral("content.album.user_delimage");
const QString kDeleteMany = QStringLiteral("content.album.user_delimages");
const QString kPhotoAdd = QStringLiteral("content.album.user_addimage");

void buildPhotoList(ParseArgs &a) {
    auto *list = static_cast<PhotoList *>(a.model);
    KURL &r = *a.request;
    ParamList::merge(r.postParameter, a.api->authParam());
    if (a.key == kAlbum) {
        ParamList::fill(r.getParameter, {{"type", "album"}, {"uid", list->uid()}});
        if (a.hasAddition && a.addition.isDictionary())
            ParamList::merge(r.getParameter, a.addition);
    } else if (a.key == kPhotoDelete || a.key == kDeleteMany) {
        ParamList::fill(r.getParameter, {{"type", "delete_image"}, {"pids", list->pid()}});
    }
}

void replyPhotoList(ParseArgs &a) {
    if (a.key != kAlbum && a.key != kPhotoDelete && a.key != kDeleteMany && a.key != kPhotoAdd)
        return;
    static_cast<PhotoList *>(a.model)->fillFromReply(a.key, a.dict);
}

// Initialised for the side effect of registering both steps; the constructor's cast to void only
// marks the constant as used.
const bool kPhotoListRowsInstalled = BaseAPI::installSteps(QStringLiteral("PhotoList"), buildPhotoList, replyPhotoList);

// Nullopt for a missing or empty array lets fillFromReply tell "no pictures sent" from a new list
// and leave the old one alone.
std::optional<QList<Photo>> photos(const fnd::Value &array) {
    if (!array.isArray() || array.count() == 0)
        return std::nullopt;
    QList<Photo> out;
    for (const fnd::Value &e : array.items())
        out << Photo(e.QVMStringForKey("url"), e.QVMStringForKey("pid"));
    return out;
}

}  // namespace

PhotoList::PhotoList(QObject *parent) : RequestObj(parent) { (void)kPhotoListRowsInstalled; }

// Ends the requests while this part of the object still exists, since the reply step casts the
// model to PhotoList.
PhotoList::~PhotoList() { endRequests(); }

void PhotoList::refresh() {
    // A null uid would be dropped by fill, so "0" is put in to keep the parameter in the request.
    if (uid_.isNull())
        uid_ = QStringLiteral("0");
    doAPI(kAlbum);
}

void PhotoList::refreshByFcid(const QString &fcid) {
    if (uid_.isNull())
        uid_ = QStringLiteral("0");
    fnd::Value add = fnd::Value::dictionary();
    ParamList::fill(add, {{"fcid", fcid}});
    doAPI(kAlbum, add);
}

void PhotoList::removePhoto(const QString &pid) {
    if (uid_.isNull())
        uid_ = QStringLiteral("0");
    pid_ = pid;
    doAPI(kPhotoDelete);
}

// Keeps uid_, so the next refresh asks for the same user's album.
void PhotoList::reset() {
    bimages_.reset();
    simages_.reset();
    pid_ = QString();
}

void PhotoList::fillFromReply(const QString &key, const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    if (d.contains("error")) {
        BaseAPI::dealWithNormalError(this, d);
        appLog(QStringLiteral("PhotoList parse error: %1").arg(error().description()));
        return;
    }
    // The reply to a single deletion leaves both lists as they are; the other keys go on to read
    // the album from "result".
    if (key == kPhotoDelete)
        return;
    const fnd::Value result = d.dictionaryForKey("result");
    if (auto big = photos(result.value("images")))
        bimages_ = big;
    if (auto small = photos(result.value("simages")))
        simages_ = small;
}

fnd::Value PhotoList::albumScreenValues() const {
    fnd::Value pairs = fnd::Value::array();
    const QList<Photo> big = bimages_.value_or(QList<Photo>());
    const QList<Photo> small = simages_.value_or(QList<Photo>());
    // Three big and two small pictures give three pairs, the last with a null small address, and
    // the title "3张".
    for (int i = 0; i < big.size(); ++i)
        pairs.append(fnd::Value::array({fnd::Value(big[i].url()), fnd::Value(i < small.size() ? small[i].url() : QString())}));
    return fnd::Value{{"imagesArray", pairs}, {"titleName", QStringLiteral("%1张").arg(big.size())}};
}
