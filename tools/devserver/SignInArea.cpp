#include "SignInArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace sv::dev {

using namespace api;

namespace {

QSet<QString> apiPaths(std::initializer_list<const char *> keys) {
    QSet<QString> out;
    for (const char *key : keys)
        out.insert(QStringLiteral("/api/") + QString::fromLatin1(key).replace(u'.', u'/'));
    return out;
}

// The calls anyone may make without signing in: signing in itself, and the reads of what is
// public (posts, people, songs, rooms, pictures). A read of "mine" made this way reads as nobody.
// Every other call the state answers needs a current token while sign-in is required.
const QSet<QString> &publicReads() {
    static const QSet<QString> paths = apiPaths({
        "content.common.register", "content.common.validcode", "content.common.validate", "content.user.login",
        "content.user.logout", "content.user.checkusername", "content.user.checknickname",
        // Posts and timelines.
        "content.weibo.show", "content.weibo.recent_topics", "content.weibo.hechang_topics",
        "content.weibo.topic_comments", "content.weibo.topic_forwards", "content.weibo.combined_topics",
        "content.user.recent_topics", "content.user.hechang_topics", "content.user.myfriend_topics",
        "content.user.myfriend_topics_filter", "content.user.commentme_topics", "content.user.mycomment",
        "content.user.atme_topics", "content.user.atme_topics_filter", "content.user.myfavorite_topics",
        "content.user.myfavorite_topics_short", "content.hot.today_topics", "content.hot.history_topics",
        // People.
        "content.user.info", "content.user.simple_user_info", "content.user.relationship", "content.user.fans",
        "content.user.follow", "content.user.search", "content.user.recent_like", "content.user.user_friends",
        "content.user.getface", "content.user.getface_sys", "content.user.profile_picture",
        "content.notify.notify2",
        // Works, songs and pictures.
        "content.url.song", "content.url.fanchang", "content.url.lyric", "content.url.netlyric",
        "content.url.singerpic", "content.url.songpic", "content.category.aod_live", "content.category.aod_yq",
        "content.common.banzou_detail", "content.hot.banzou", "content.search.search_all", "content.search.singer",
        "content.search.song", "content.album.fc_cover", "content.album.fc_cover_data", "content.album.picture",
        "content.album.user_album",
        // Rooms and families.
        "content.live.hotroom", "content.live.tuijian_room", "content.live.xxx", "content.live.searchroom",
        "content.live.followroom", "content.live.followplay", "content.live.myroom", "content.live.roomrank",
        "content.live.songscore", "content.live.checkinwhitelist", "content.live.giftimg", "content.live.recentgift",
        "content.live.getgiftbyuser", "content.family.search_family", "content.family.get_family",
        "content.family.list_member", "content.family.my_family",
    });
    return paths;
}

// Public only as a GET: the same key stores a new picture when posted.
const QSet<QString> &publicGets() {
    static const QSet<QString> paths = apiPaths({"content.live.roomcover"});
    return paths;
}

// Letters and digits no one mistakes for another, each drawn as strokes in a unit box (so the
// picture needs no font).
struct Glyph {
    char letter;
    std::vector<std::vector<QPointF>> strokes;
};

const std::vector<Glyph> &glyphs() {
    static const std::vector<Glyph> all = {
        {'A', {{{0, 1}, {0.5, 0}, {1, 1}}, {{0.25, 0.55}, {0.75, 0.55}}}},
        {'C', {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}}},
        {'E', {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{0, 0.5}, {0.7, 0.5}}}},
        {'F', {{{1, 0}, {0, 0}, {0, 1}}, {{0, 0.5}, {0.7, 0.5}}}},
        {'H', {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, 0.5}, {1, 0.5}}}},
        {'K', {{{0, 0}, {0, 1}}, {{1, 0}, {0, 0.55}, {1, 1}}}},
        {'L', {{{0, 0}, {0, 1}, {1, 1}}}},
        {'N', {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}}},
        {'P', {{{0, 1}, {0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}}}},
        {'T', {{{0, 0}, {1, 0}}, {{0.5, 0}, {0.5, 1}}}},
        {'U', {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}},
        {'V', {{{0, 0}, {0.5, 1}, {1, 0}}}},
        {'X', {{{0, 0}, {1, 1}}, {{1, 0}, {0, 1}}}},
        {'Y', {{{0, 0}, {0.5, 0.5}, {1, 0}}, {{0.5, 0.5}, {0.5, 1}}}},
        {'2', {{{0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}, {0, 1}, {1, 1}}}},
        {'3', {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.3, 0.5}, {1, 0.5}}}},
        {'4', {{{0, 0}, {0, 0.6}, {1, 0.6}}, {{0.75, 0}, {0.75, 1}}}},
        {'5', {{{1, 0}, {0, 0}, {0, 0.5}, {1, 0.5}, {1, 1}, {0, 1}}}},
        {'7', {{{0, 0}, {1, 0}, {0.4, 1}}}},
    };
    return all;
}

// The code's characters come from the system's random source: a code must not be guessable.
QString randomCode(int length) {
    const auto &all = glyphs();
    QString code;
    for (int i = 0; i < length; ++i)
        code += QLatin1Char(all[QRandomGenerator::system()->bounded(int(all.size()))].letter);
    return code;
}

QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QString tokenDigest(const QString &token) {
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The challenge picture: the code's glyphs, each turned and shifted a little, over noise dots
// and lines.
QByteArray drawCode(const QString &code) {
    QRandomGenerator noise(QRandomGenerator::system()->generate());
    QImage image(120, 44, QImage::Format_RGB32);
    image.fill(QColor(240, 238, 228));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 160; ++i) {
        p.setPen(QColor(noise.bounded(120, 220), noise.bounded(120, 220), noise.bounded(120, 220)));
        p.drawPoint(QPointF(noise.bounded(120.0), noise.bounded(44.0)));
    }
    const auto &all = glyphs();
    for (int i = 0; i < code.size(); ++i) {
        const auto glyph = std::find_if(all.begin(), all.end(), [&](const Glyph &g) { return QLatin1Char(g.letter) == code[i]; });
        if (glyph == all.end())
            continue;
        p.save();
        p.translate(14 + i * 26 + noise.bounded(4.0), 9 + noise.bounded(6.0));
        p.rotate(noise.bounded(30.0) - 15);
        p.setPen(QPen(QColor(noise.bounded(20, 110), noise.bounded(20, 90), noise.bounded(60, 140)), 2.6,
                      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const auto &stroke : glyph->strokes) {
            QPainterPath path;
            for (size_t k = 0; k < stroke.size(); ++k) {
                const QPointF at(stroke[k].x() * 15, stroke[k].y() * 24);
                k == 0 ? path.moveTo(at) : path.lineTo(at);
            }
            p.drawPath(path);
        }
        p.restore();
    }
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(noise.bounded(90, 190), noise.bounded(90, 190), noise.bounded(90, 190)), 1));
        p.drawLine(QPointF(0, noise.bounded(44.0)), QPointF(120, noise.bounded(44.0)));
    }
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString deviceOf(const DevServer::Request &r) {
    return r.queryValue(QStringLiteral("duid"));
}

}  // namespace

const char *SignInArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS challenges(duid TEXT PRIMARY KEY, sid TEXT NOT NULL, code TEXT NOT NULL,"
           " expires INTEGER NOT NULL);"
           "CREATE TABLE IF NOT EXISTS tokens(digest TEXT PRIMARY KEY, uid INTEGER NOT NULL, duid TEXT,"
           " issued INTEGER NOT NULL, expires INTEGER NOT NULL);";
}

void SignInArea::install(const Register &on) {
    on("content.common.validcode", [this](const DevServer::Request &r, qint64) { return std::optional(challenge(r)); });
    on("content.common.validate", [this](const DevServer::Request &r, qint64) { return std::optional(validate(r)); });
}

void SignInArea::setTokenLifetime(qint64 seconds) {
    tokenSeconds_ = std::max<qint64>(1, seconds);
}

SignInArea::TokenState SignInArea::tokenState(const QString &token, qint64 *uid) const {
    if (token.isEmpty())
        return TokenState::None;
    const auto rows = c_.db.query("SELECT uid, expires FROM tokens WHERE digest = ?", {tokenDigest(token)});
    if (rows.isEmpty())
        return TokenState::None;
    if (uid)
        *uid = rows.front()[0].toLongLong();
    return rows.front()[1].toLongLong() > QDateTime::currentSecsSinceEpoch() ? TokenState::Current
                                                                              : TokenState::Expired;
}

qint64 SignInArea::signedInUser(const DevServer::Request &r) const {
    qint64 uid = 0;
    return tokenState(requestParam(r, "sig"), &uid) == TokenState::Current ? uid : 0;
}

bool SignInArea::isPublicRead(const DevServer::Request &r) {
    return publicReads().contains(r.path) ||
           (r.method == QLatin1String("GET") && r.files.isEmpty() && publicGets().contains(r.path));
}

SignInArea::Asker SignInArea::whoIsAsking(const DevServer::Request &r, const std::function<qint64()> &fallback) const {
    qint64 uid = 0;
    const TokenState token = tokenState(requestParam(r, "sig"), &uid);
    if (token == TokenState::Current)
        return {uid, std::nullopt};
    if (!required_)
        return {fallback ? fallback() : 0, std::nullopt};
    // A token that is not current names nobody: its reader is anonymous.
    if (isPublicRead(r))
        return {0, std::nullopt};
    return {0, token == TokenState::Expired ? apiError(24, QStringLiteral("sig过期")) : apiError(23, QStringLiteral("sig无效"))};
}

void SignInArea::setDevPassword(const QString &password) {
    std::lock_guard lock(guessMutex_);
    devPassword_ = password;
}

QString SignInArea::devPassword() const {
    std::lock_guard lock(guessMutex_);
    return devPassword_;
}

qint64 SignInArea::waitUntil(const QString &key) const {
    std::lock_guard lock(guessMutex_);
    return guesses_.value(key).until;
}

void SignInArea::noteWrong(const QString &key, qint64 now) {
    std::lock_guard lock(guessMutex_);
    // Names and devices nobody uses again must not pile up: the rows whose wait is over go first.
    if (guesses_.size() > 10000)
        guesses_.removeIf([now](const auto &i) { return i.value().until <= now; });
    Guesses &g = guesses_[key];
    ++g.wrong;
    if (g.wrong >= kFreeGuesses) {
        const int doubling = std::min(g.wrong - kFreeGuesses, 20);
        g.until = now + std::min<qint64>(kFirstGuessWaitSeconds << doubling, kMaxGuessWaitSeconds);
    }
}

std::variant<qint64, DevServer::Reply> SignInArea::checkPassword(const DevServer::Request &r, const QString &username,
                                                                 const QString &digest) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString accountKey = QStringLiteral("u:") + username;
    const QString device = deviceOf(r);
    const QString deviceKey = device.isEmpty() ? QString() : QStringLiteral("d:") + device;
    const qint64 until = std::max(waitUntil(accountKey), deviceKey.isEmpty() ? 0 : waitUntil(deviceKey));
    if (until > now) {
        const QString message = QStringLiteral("尝试次数过多，请%1秒后再试").arg(until - now);
        DevServer::Reply wait;
        wait.body = compactJson({{"error", message}, {"code", 16}, {"errmsg", message}, {"wait", QString::number(until - now)}});
        return wait;
    }
    const auto rows = c_.db.query("SELECT uid, passmd5 FROM users WHERE username = ?", {username});
    QString expected;
    if (!rows.isEmpty())
        expected = rows.front()[1].isNull() ? md5Hex(username + md5Hex(devPassword())) : cellText(rows.front()[1]);
    if (rows.isEmpty() || expected.isEmpty() || expected != digest.trimmed().toLower()) {
        noteWrong(accountKey, now);
        if (!deviceKey.isEmpty())
            noteWrong(deviceKey, now);
        return apiError(15, QStringLiteral("用户名或密码错误"));
    }
    std::lock_guard lock(guessMutex_);
    guesses_.remove(accountKey);
    if (!deviceKey.isEmpty())
        guesses_.remove(deviceKey);
    return rows.front()[0].toLongLong();
}

QJsonObject SignInArea::newChallenge(const DevServer::Request &r) {
    const QString sid = randomHex(8);
    const QString code = randomCode(4);
    // Challenges nobody answered in time go, so they do not pile up.
    c_.db.run("DELETE FROM challenges WHERE expires <= ?", {QDateTime::currentSecsSinceEpoch()});
    c_.db.run("INSERT OR REPLACE INTO challenges(duid, sid, code, expires) VALUES(?, ?, ?, ?)",
              {deviceOf(r), sid, code, QDateTime::currentSecsSinceEpoch() + kChallengeSeconds});
    return QJsonObject{{"id", sid}, {"img", QString::fromLatin1(drawCode(code).toBase64())}};
}

DevServer::Reply SignInArea::challenge(const DevServer::Request &r) {
    auto lock = c_.db.lock();
    return okReply(newChallenge(r));
}

DevServer::Reply SignInArea::validate(const DevServer::Request &r) {
    auto lock = c_.db.lock();
    // The code first: a try without the right code learns nothing of the password or the token.
    const QString duid = deviceOf(r);
    const auto pending = c_.db.query("SELECT sid, code, expires FROM challenges WHERE duid = ?", {duid});
    const bool passed = !pending.isEmpty() && cellText(pending.front()[0]) == requestParam(r, "sid") &&
                        pending.front()[2].toLongLong() > QDateTime::currentSecsSinceEpoch() &&
                        cellText(pending.front()[1]).compare(requestParam(r, "code").trimmed(), Qt::CaseInsensitive) == 0;
    if (!passed)
        return okReply(QJsonObject{}, {{"status", "error"}, {"vc", newChallenge(r)}});
    // A right code is used up whatever follows.
    c_.db.run("DELETE FROM challenges WHERE duid = ?", {duid});
    // Who is signing in: the account of a token issued here (an expired one is how a user comes
    // back), else a user name with its password digest.
    qint64 uid = 0;
    const QString sig = requestParam(r, "sig");
    if (!sig.isEmpty()) {
        if (tokenState(sig, &uid) == TokenState::None)
            return apiError(23, QStringLiteral("sig无效"));
    } else {
        auto checked = checkPassword(r, requestParam(r, "__API__[username]"), requestParam(r, "__API__[password]"));
        if (auto *refused = std::get_if<DevServer::Reply>(&checked))
            return *refused;
        uid = std::get<qint64>(checked);
    }
    const QString token = randomHex(16);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!c_.db.run("INSERT INTO tokens(digest, uid, duid, issued, expires) VALUES(?, ?, ?, ?, ?)",
                   {tokenDigest(token), uid, duid, now, now + tokenSeconds_.load()}))
        return databaseError();
    // A signed-in device is the account's from now on (what a server that does not require
    // sign-in goes by).
    if (!duid.isEmpty())
        c_.db.run("INSERT OR REPLACE INTO devices(duid, uid) VALUES(?, ?)", {duid, uid});
    return okReply(QJsonObject{{"result", token}}, {{"status", "ok"}});
}

QString SignInArea::pendingCode(const QString &duid) const {
    return cellText(c_.db.value("SELECT code FROM challenges WHERE duid = ?", {duid}));
}

bool SignInArea::expireToken(const QString &token) {
    auto lock = c_.db.lock();
    return c_.db.run("UPDATE tokens SET expires = ? WHERE digest = ?",
                     {QDateTime::currentSecsSinceEpoch() - 1, tokenDigest(token)}) &&
           c_.db.changes() > 0;
}

}  // namespace sv::dev
