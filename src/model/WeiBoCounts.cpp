/*
 * Carries a post's counts between screens as a dictionary built and read through one table of
 * keys, getters and setters. reread() loads the post into a throwaway WeiBo, and at status 3
 * announce() posts what countsOf() packs, first for the post, then for the work it replies to.
 * Receivers hand the dictionary to apply(), which writes it onto a post they hold.
 */
#include "WeiBoCounts.h"

#include "ModelSession.h"
#include "NotificationCenter.h"
#include "Session.h"
#include "SongContext.h"
#include "WeiBo.h"

#include <QPointer>

namespace {

// The counts, each with its reply key and the post's field.
struct CountField {
    const char *key;
    const QString &(WeiBo::*get)() const;
    void (WeiBo::*set)(const QString &);
};

const CountField kFields[] = {
    {"replys", &WeiBo::replys, &WeiBo::setReplys},
    {"forwards", &WeiBo::forwards, &WeiBo::setForwards},
    {"liked_count", &WeiBo::likedCount, &WeiBo::setLikedCount},
    {"listened_count", &WeiBo::listenedCount, &WeiBo::setListenedCount},
    {"favorite_count", &WeiBo::favoriteCount, &WeiBo::setFavoriteCount},
};

bool applyTo(const fnd::Value &counts, const QString &tid, WeiBo *post) {
    if (!post || tid.isEmpty() || post->tid() != tid)
        return false;
    // A count missing from the dictionary keeps the value the post already has, since countsOf()
    // leaves empty ones out.
    for (const CountField &f : kFields)
        if (counts.contains(QLatin1String(f.key)))
            (post->*f.set)(counts.QVMStringForKey(QLatin1String(f.key)));
    return true;
}

}  // namespace

const QString &WeiBoCounts::notificationName() {
    static const QString name = QStringLiteral("notif_weibo_counts");
    return name;
}

void WeiBoCounts::reread(const QString &tid) {
    if (tid.isEmpty())
        return;
    // A reader nobody keeps: it goes when its request ends, however it ends.
    auto *reader = new WeiBo;
    reader->setTid(tid);
    reader->allocContext(ModelSession::session());
    reader->setDeletesItselfWhenDone(true);
    // The reader deletes itself, so the observer holds a QPointer, which turns null with it. The
    // observer is added before refresh() so that no status change is missed.
    QPointer<WeiBo> guard(reader);
    reader->context()->addObserver(reader, QStringLiteral("status"), [guard](const fnd::KeyChange &change) {
        if (guard && change.newValue.toInt64() == 3 && !guard->tid().isEmpty())
            announce(*guard);
    });
    reader->refresh();
}

fnd::Value WeiBoCounts::countsOf(const WeiBo &post) {
    fnd::Value counts = fnd::Value::dictionary();
    counts.set(QStringLiteral("tid"), post.tid());
    for (const CountField &f : kFields) {
        const QString value = (post.*f.get)();
        if (!value.isEmpty())
            counts.set(QLatin1String(f.key), value);
    }
    return counts;
}

void WeiBoCounts::announce(const WeiBo &post) {
    auto &centre = fnd::NotificationCenter::defaultCenter();
    centre.post(notificationName(), nullptr, countsOf(post));
    if (const auto work = post.replyTo(); work && !work->tid().isEmpty())
        centre.post(notificationName(), nullptr, countsOf(*work));
}

bool WeiBoCounts::apply(const fnd::Value &counts, WeiBo &post) {
    if (!counts.isDictionary())
        return false;
    const QString tid = counts.QVMStringForKey(QStringLiteral("tid"));
    // Both calls run before the results are combined; joining the calls themselves with || would
    // skip the work whenever the post matched.
    const bool own = applyTo(counts, tid, &post);
    const bool work = applyTo(counts, tid, post.replyTo().get());
    return own || work;
}
