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

// The calls that act for the signed-in user.
const QSet<QString> &signedInPaths() {
    static const QSet<QString> paths = [] {
        QSet<QString> out;
        for (const char *key : {"content.upload.upload_request2", "content.upload.upload2", "content.weibo.new",
                                "content.weibo.new_forward", "content.weibo.new_comment_forward",
                                "content.weibo.new_comment", "content.weibo.like", "content.user.follownew",
                                "content.user.followdel", "content.pm.add", "content.pm.delete",
                                "content.album.user_addimage", "content.album.user_delimage",
                                "content.album.user_delimages", "content.album.fc_addcover", "content.live.buygift",
                                "content.user.bind", "content.user.unbind"})
            out.insert(QStringLiteral("/api/") + QString::fromLatin1(key).replace(u'.', u'/'));
        return out;
    }();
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

std::optional<DevServer::Reply> SignInArea::refusal(const DevServer::Request &r) const {
    if (!required_ || !signedInPaths().contains(r.path))
        return std::nullopt;
    switch (tokenState(requestParam(r, "sig"), nullptr)) {
    case TokenState::Current: return std::nullopt;
    case TokenState::Expired: return apiError(24, QStringLiteral("sig过期"));
    case TokenState::None: break;
    }
    return apiError(23, QStringLiteral("sig无效"));
}

QJsonObject SignInArea::newChallenge(const DevServer::Request &r) {
    const QString sid = randomHex(8);
    const QString code = randomCode(4);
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
    // Who is signing in: the account of a token issued here (an expired one is how a user comes
    // back), else a user name with its password digest.
    qint64 uid = 0;
    const QString sig = requestParam(r, "sig");
    if (!sig.isEmpty()) {
        if (tokenState(sig, &uid) == TokenState::None)
            return apiError(23, QStringLiteral("sig无效"));
    } else {
        const auto rows = c_.db.query("SELECT uid, passmd5 FROM users WHERE username = ?",
                                      {requestParam(r, "__API__[username]")});
        // Seeded accounts have no password: any digest names them, as at login.
        if (rows.isEmpty() || (!rows.front()[1].isNull() &&
                               cellText(rows.front()[1]) != requestParam(r, "__API__[password]").toLower()))
            return apiError(15, QStringLiteral("用户名或密码错误"));
        uid = rows.front()[0].toLongLong();
    }
    const QString duid = deviceOf(r);
    const auto pending = c_.db.query("SELECT sid, code, expires FROM challenges WHERE duid = ?", {duid});
    const bool passed = !pending.isEmpty() && cellText(pending.front()[0]) == requestParam(r, "sid") &&
                        pending.front()[2].toLongLong() > QDateTime::currentSecsSinceEpoch() &&
                        cellText(pending.front()[1]).compare(requestParam(r, "code").trimmed(), Qt::CaseInsensitive) == 0;
    if (!passed)
        return okReply(QJsonObject{}, {{"status", "error"}, {"vc", newChallenge(r)}});
    c_.db.run("DELETE FROM challenges WHERE duid = ?", {duid});
    const QString token = randomHex(16);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!c_.db.run("INSERT INTO tokens(digest, uid, duid, issued, expires) VALUES(?, ?, ?, ?, ?)",
                   {tokenDigest(token), uid, duid, now, now + tokenSeconds_.load()}))
        return databaseError();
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
