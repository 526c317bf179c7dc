#include "SNSCenter.h"

#include "Account.h"
#include "AppLog.h"
#include "NotificationCenter.h"
#include "SVTallyxLog.h"
#include "Song.h"
#include "iVelum.h"

#include <QList>
#include <QUrl>

std::function<void(Song *, const QString &)> SNSCenter::postWeibo;
std::function<void(const fnd::Value &)> SNSCenter::applyServerTokens;
std::function<void(const QString &)> SNSCenter::toast;

namespace {
bool g_initialized = false;
QList<std::function<bool(const QUrl &)>> &handlers() {
    static QList<std::function<bool(const QUrl &)>> list;
    return list;
}
}  // namespace

void SNSCenter::initialize() {
    if (g_initialized)
        return;
    g_initialized = true;
    // The platforms' client libraries do not exist on the desktop; their returns arrive through
    // handlers added by whoever brings a platform.
}

bool SNSCenter::isInitialized() { return g_initialized; }

void SNSCenter::addURLHandler(std::function<bool(const QUrl &)> handler) { handlers() << std::move(handler); }

bool SNSCenter::handleOpenURL(const QUrl &url) {
    if (url.scheme().compare(QLatin1String("sonvela"), Qt::CaseInsensitive) == 0) {
        fnd::Value pairs = fnd::Value::dictionary();
        for (const QString &part : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const QStringList pieces = part.split(QLatin1Char('='));
            pairs.set(pieces.first(), pieces.last());
        }
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_wx_req"), nullptr, pairs);
        return true;
    }
    QStringList outcomes;
    bool taken = false;
    for (const auto &handler : handlers()) {
        const bool took = handler && handler(url);
        outcomes << (took ? QStringLiteral("1") : QStringLiteral("0"));
        taken = taken || took;
    }
    appLog(QStringLiteral("handleOpenURL %1 handlers: %2").arg(url.scheme(), outcomes.join(QLatin1Char(','))));
    return taken;
}

void SNSCenter::songAPIFinished(Song *song, const QString &message) {
    if (!song)
        return;
    const int action = song->action();
    if (action == Song::Download) {
        SVTallyxLog::mcEvent(3, QStringLiteral("song downloaded"), QStringLiteral("uid=%1").arg(song->uid()));
        return;
    }
    if ((action == Song::Upload || action == Song::CoverUpload) &&
        (song->m_status() == Song::Uploaded || song->m_status() == Song::AlbumUploaded)) {
        const QString text = QStringLiteral("发布成功");
        if (toast)
            toast(text);
        else
            iVelum::makeText(text)->show();
        SVTallyxLog::mcEvent(3, QStringLiteral("song uploaded"), QStringLiteral("uid=%1").arg(song->uid()));
        if (postWeibo)
            postWeibo(song, message);
    }
}

void SNSCenter::accountAPIFinished(Account *account, const fnd::Value &oAuthDict) {
    if (!account || !account->isMe())
        return;
    switch (account->action()) {
    case 0:
    case 1:
    case 8:
    case 9:
    case 10:
    case 11:
        if (applyServerTokens)
            applyServerTokens(oAuthDict);
        break;
    default:
        break;
    }
}

void SNSCenter::resetForTests() {
    handlers().clear();
    postWeibo = {};
    applyServerTokens = {};
    toast = {};
}
