#include "SignInArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"
#include "PasswordHash.h"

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
        "content.hot.people",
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
        "content.live.songscore", "content.live.checkinwhitelist", "content.live.giftimg", "content.level.levelimg",
        "content.live.recentgift",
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
// picture needs no font). The digits keep their round parts: a square 5 reads as an S and a
// square 3 as a reversed E.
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
        // A written 2, round at the top: a square one, turned a little, reads as a Z.
        {'2', {{{0.02, 0.22}, {0.2, 0.04}, {0.5, 0}, {0.8, 0.04}, {0.98, 0.24}, {0.9, 0.45}, {0, 1}, {1, 1}}}},
        {'3', {{{0.05, 0.1}, {0.4, 0}, {0.85, 0.06}, {1, 0.25}, {0.8, 0.44}, {0.4, 0.48}},
               {{0.4, 0.48}, {0.85, 0.54}, {1, 0.74}, {0.85, 0.94}, {0.4, 1}, {0, 0.9}}}},
        {'4', {{{0, 0}, {0, 0.6}, {1, 0.6}}, {{0.75, 0}, {0.75, 1}}}},
        {'5', {{{0.95, 0}, {0.1, 0}, {0.05, 0.46}},
               {{0.05, 0.46}, {0.45, 0.37}, {0.85, 0.45}, {1, 0.7}, {0.85, 0.93}, {0.45, 1}, {0.02, 0.9}}}},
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

// A sign-in's id: the start of its token's digest, which tells nothing of the token.
QString sessionId(const QString &token) {
    return tokenDigest(token).left(16);
}

const Glyph *glyphOf(QChar letter) {
    const auto &all = glyphs();
    const auto glyph = std::find_if(all.begin(), all.end(), [&](const Glyph &g) { return QLatin1Char(g.letter) == letter; });
    return glyph == all.end() ? nullptr : &*glyph;
}

// Draws `glyph` with the painter's pen in a box of `size` at the painter's origin.
void drawGlyph(QPainter &p, const Glyph &glyph, QSizeF size) {
    for (const auto &stroke : glyph.strokes) {
        QPainterPath path;
        for (size_t k = 0; k < stroke.size(); ++k) {
            const QPointF at(stroke[k].x() * size.width(), stroke[k].y() * size.height());
            k == 0 ? path.moveTo(at) : path.lineTo(at);
        }
        p.drawPath(path);
    }
}

// The challenge picture: the code's glyphs, each turned and shifted a little, over noise dots
// and lines.
QByteArray drawCode(const QString &code) {
    QRandomGenerator noise(QRandomGenerator::system()->generate());
    const int width = 20 + int(code.size()) * 26;
    QImage image(width, 44, QImage::Format_RGB32);
    image.fill(QColor(240, 238, 228));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < width * 4 / 3; ++i) {
        p.setPen(QColor(noise.bounded(120, 220), noise.bounded(120, 220), noise.bounded(120, 220)));
        p.drawPoint(QPointF(noise.bounded(double(width)), noise.bounded(44.0)));
    }
    for (int i = 0; i < code.size(); ++i) {
        const Glyph *glyph = glyphOf(code[i]);
        if (!glyph)
            continue;
        p.save();
        p.translate(14 + i * 26 + noise.bounded(4.0), 9 + noise.bounded(6.0));
        p.rotate(noise.bounded(30.0) - 15);
        p.setPen(QPen(QColor(noise.bounded(20, 110), noise.bounded(20, 90), noise.bounded(60, 140)), 2.6,
                      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawGlyph(p, *glyph, QSizeF(15, 24));
        p.restore();
    }
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(noise.bounded(90, 190), noise.bounded(90, 190), noise.bounded(90, 190)), 1));
        p.drawLine(QPointF(0, noise.bounded(44.0)), QPointF(width, noise.bounded(44.0)));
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

QString SignInArea::codeCharacters() {
    QString out;
    for (const Glyph &g : glyphs())
        out += QLatin1Char(g.letter);
    return out;
}

QImage SignInArea::glyphPicture(QChar letter) {
    QImage image(80, 112, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    if (const Glyph *glyph = glyphOf(letter)) {
        QPainter p(&image);
        p.translate(10, 8);
        p.setPen(QPen(Qt::black, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawGlyph(p, *glyph, QSizeF(60, 96));
    }
    return image;
}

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
    if (rows.isEmpty() || rows.front()[1].toLongLong() == 0)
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

std::optional<SignInArea::Session> SignInArea::currentSession(const DevServer::Request &r) const {
    const QString token = requestParam(r, "sig");
    if (token.isEmpty())
        return std::nullopt;
    const auto rows = c_.db.query("SELECT uid, expires FROM tokens WHERE digest = ?", {tokenDigest(token)});
    if (rows.isEmpty() || rows.front()[1].toLongLong() <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return Session{rows.front()[0].toLongLong(), rows.front()[1].toLongLong(), sessionId(token)};
}

std::optional<SignInArea::Session> SignInArea::endToken(const QString &token) {
    if (token.isEmpty())
        return std::nullopt;
    auto lock = c_.db.lock();
    const auto rows = c_.db.query("SELECT uid, expires FROM tokens WHERE digest = ?", {tokenDigest(token)});
    if (rows.isEmpty() || rows.front()[1].toLongLong() == 0)
        return std::nullopt;
    // The row stays (with expiry 0): the device that held it is still known as the account's.
    c_.db.run("UPDATE tokens SET expires = 0 WHERE digest = ?", {tokenDigest(token)});
    const Session was{rows.front()[0].toLongLong(), rows.front()[1].toLongLong(), sessionId(token)};
    if (was.expires <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return was;
}

bool SignInArea::heldToken(qint64 uid, const QString &duid) const {
    return uid > 0 && !duid.isEmpty() &&
           !c_.db.value("SELECT 1 FROM tokens WHERE uid = ? AND duid = ? LIMIT 1", {uid, duid}).isNull();
}

DevServer::Reply SignInArea::waitReply(qint64 until, qint64 now) {
    const QString message = QStringLiteral("尝试次数过多，请%1秒后再试").arg(until - now);
    DevServer::Reply wait;
    wait.body = compactJson({{"error", message}, {"code", 16}, {"errmsg", message}, {"wait", QString::number(until - now)}});
    return wait;
}

std::optional<DevServer::Reply> SignInArea::registrationRefusal(const DevServer::Request &r) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::lock_guard lock(guessMutex_);
    if (registrations_.size() > 10000)
        registrations_.removeIf([now](const auto &i) { return i.value().start + kRegistrationWindowSeconds <= now; });
    const QString deviceKey = QStringLiteral("d:") + deviceOf(r), allKey = QStringLiteral("*");
    registrations_[deviceKey];
    registrations_[allKey];
    // Both looked up once both exist: an insertion may move the other.
    Window &device = *registrations_.find(deviceKey);
    Window &all = *registrations_.find(allKey);
    for (Window *w : {&device, &all})
        if (w->start + kRegistrationWindowSeconds <= now)
            *w = Window{0, now};
    if (device.count >= kRegistrationsPerDevice)
        return waitReply(device.start + kRegistrationWindowSeconds, now);
    if (all.count >= kRegistrationsOverall)
        return waitReply(all.start + kRegistrationWindowSeconds, now);
    ++device.count;
    ++all.count;
    return std::nullopt;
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

void SignInArea::noteWrong(const QString &key, qint64 now, int free) {
    std::lock_guard lock(guessMutex_);
    // Names and devices nobody uses again must not pile up: the counts idle for a day go, and
    // past kKeptCounts those not waiting now. A count is not dropped just because others were
    // made up in bulk: a flood buys a guesser a few free tries again at most.
    if (guesses_.size() > kKeptCounts)
        guesses_.removeIf([now](const auto &i) { return i.value().last + kIdleCountSeconds <= now; });
    if (guesses_.size() > kKeptCounts)
        guesses_.removeIf([now](const auto &i) { return i.value().until <= now; });
    Guesses &g = guesses_[key];
    g.last = now;
    ++g.wrong;
    if (g.wrong >= free) {
        const int doubling = std::min(g.wrong - free, 20);
        g.until = now + std::min<qint64>(kFirstGuessWaitSeconds << doubling, kMaxGuessWaitSeconds);
    }
}

void SignInArea::forget(const QString &key) {
    std::lock_guard lock(guessMutex_);
    guesses_.remove(key);
}

std::variant<qint64, DevServer::Reply> SignInArea::checkPassword(const DevServer::Request &r, const QString &username,
                                                                 const QString &digest) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString accountKey = QStringLiteral("u:") + username;
    const QString device = deviceOf(r);
    const QString deviceKey = device.isEmpty() ? QString() : QStringLiteral("d:") + device;
    const auto rows = c_.db.query("SELECT uid, passhash FROM users WHERE username = ?", {username});
    const qint64 uid = rows.isEmpty() ? 0 : rows.front()[0].toLongLong();
    // The owner's own devices do not meet the account's count: a stranger's guesses never lock
    // them out.
    const bool ownDevice = heldToken(uid, device);
    const qint64 until = std::max(ownDevice ? 0 : waitUntil(accountKey), deviceKey.isEmpty() ? 0 : waitUntil(deviceKey));
    if (until > now)
        return waitReply(until, now);
    // A seeded account (no password of its own) takes the development password; any other is
    // kept only as a slow salted hash of its digest (PasswordHash).
    bool right = false;
    if (!rows.isEmpty() && rows.front()[1].isNull())
        right = PasswordHash::same(md5Hex(username + md5Hex(devPassword())), digest.trimmed().toLower());
    else if (!rows.isEmpty())
        right = PasswordHash::matches(cellText(rows.front()[1]), digest);
    if (!right) {
        if (!ownDevice)
            noteWrong(accountKey, now, kAccountFreeGuesses);
        if (!deviceKey.isEmpty())
            noteWrong(deviceKey, now, kFreeGuesses);
        return apiError(15, QStringLiteral("用户名或密码错误"));
    }
    // The owner signing in on his own device does not wipe what strangers guessed meanwhile.
    if (!ownDevice)
        forget(accountKey);
    if (!deviceKey.isEmpty())
        forget(deviceKey);
    return uid;
}

QJsonObject SignInArea::newChallenge(const DevServer::Request &r) {
    const QString sid = randomHex(8);
    const QString code = randomCode(kCodeLength);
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
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString duid = deviceOf(r);
    const QString sig = requestParam(r, "sig");
    const QString username = requestParam(r, "__API__[username]");
    // Whose code this is: the account of the token, else the one the name names (or the name
    // itself when it names nobody, so a made-up name is counted like a real one).
    qint64 tokenUid = 0;
    const TokenState token = sig.isEmpty() ? TokenState::None : tokenState(sig, &tokenUid);
    qint64 account = tokenUid;
    if (sig.isEmpty())
        account = c_.db.value("SELECT uid FROM users WHERE username = ?", {username}).toLongLong();
    const QString accountKey = QStringLiteral("cu:") + (account ? QString::number(account) : QStringLiteral("?") + username);
    const QString deviceKey = QStringLiteral("cd:") + duid;
    const bool ownDevice = heldToken(account, duid);
    const qint64 until = std::max(ownDevice ? 0 : waitUntil(accountKey), waitUntil(deviceKey));
    if (until > now)
        return waitReply(until, now);
    // The code first: a try without the right code learns nothing of the password or the token.
    const auto pending = c_.db.query("SELECT sid, code, expires FROM challenges WHERE duid = ?", {duid});
    const bool passed = !pending.isEmpty() && cellText(pending.front()[0]) == requestParam(r, "sid") &&
                        pending.front()[2].toLongLong() > now &&
                        cellText(pending.front()[1]).compare(requestParam(r, "code").trimmed(), Qt::CaseInsensitive) == 0;
    if (!passed) {
        noteWrong(deviceKey, now, kFreeGuesses);
        if (!ownDevice)
            noteWrong(accountKey, now, kAccountFreeCodeMisses);
        return okReply(QJsonObject{}, {{"status", "error"}, {"vc", newChallenge(r)}});
    }
    // A right code is used up whatever follows.
    c_.db.run("DELETE FROM challenges WHERE duid = ?", {duid});
    forget(deviceKey);
    if (!ownDevice)
        forget(accountKey);
    // Who is signing in: the account of a current token, else a user name with its password
    // digest. A token that expired or was ended earns nothing: its user signs in again.
    qint64 uid = 0;
    if (!sig.isEmpty()) {
        if (token != TokenState::Current)
            return apiError(23, QStringLiteral("sig无效"));
        uid = tokenUid;
    } else {
        // The slow hash is not worked out holding everybody's database: the code is used up
        // already, so nobody else gets in meanwhile with it.
        lock.unlock();
        auto checked = checkPassword(r, username, requestParam(r, "__API__[password]"));
        lock.lock();
        if (auto *refused = std::get_if<DevServer::Reply>(&checked))
            return *refused;
        uid = std::get<qint64>(checked);
    }
    const QString issued = randomHex(16);
    if (!c_.db.run("INSERT INTO tokens(digest, uid, duid, issued, expires) VALUES(?, ?, ?, ?, ?)",
                   {tokenDigest(issued), uid, duid, now, now + tokenSeconds_.load()}))
        return databaseError();
    // A signed-in device is the account's from now on (what a server that does not require
    // sign-in goes by).
    if (!duid.isEmpty())
        c_.db.run("INSERT OR REPLACE INTO devices(duid, uid) VALUES(?, ?)", {duid, uid});
    return okReply(QJsonObject{{"result", issued}}, {{"status", "ok"}});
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
