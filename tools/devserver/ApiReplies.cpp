/*
 * Turns the loosely typed text of a request into checked values and wraps results or failures in
 * the JSON bodies the handlers return. Reads of single parameters, lists and paging fields go
 * through requestParam, so they share one rule for form against query. The handlers combine the
 * pieces: topicList, for one, takes pageSize and pageNumber, runs its query and passes pageObject
 * to okReply. No request state is kept between calls; the static patterns and the fixture origin
 * are built once and then only read.
 */
#include "ApiReplies.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace sv::dev::api {

QByteArray compactJson(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

DevServer::Reply okReply(const QJsonValue &result, const QJsonObject &extra) {
    // Starting from `extra` and setting "result" afterwards means that a "result" key inside
    // `extra` is overwritten.
    QJsonObject o = extra;
    o["result"] = result;
    DevServer::Reply r;
    r.body = compactJson(o);
    return r;
}

DevServer::Reply apiError(int code, const QString &message) {
    DevServer::Reply r;
    r.body = compactJson({{"error", message}, {"code", code}, {"errmsg", message}});
    return r;
}

DevServer::Reply badParameters() {
    return apiError(115, QStringLiteral("参数错误"));
}

DevServer::Reply databaseError() {
    return apiError(200, QStringLiteral("数据库操作错误"));
}

QString cellText(const QVariant &v) {
    return v.isNull() ? QString() : v.toString();
}

QString requestParam(const DevServer::Request &r, const char *key) {
    const QString k = QLatin1String(key);
    const QString f = r.formValue(k);
    // The test is for null, not empty: a form field sent with no text still wins over a query
    // value of the same name.
    return f.isNull() ? r.queryValue(k) : f;
}

qint64 requestId(const DevServer::Request &r, const char *key) {
    bool good = false;
    const qint64 v = requestParam(r, key).trimmed().toLongLong(&good);
    // Text such as "12abc", a negative number or one too large for 64 bits gives 0, which callers
    // can treat as "no id" because valid ids start at 1.
    return good && v > 0 ? v : 0;
}

bool requestIdList(const DevServer::Request &r, const char *key, int max, QVariantList *ids) {
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList parts = requestParam(r, key).split(separators, Qt::SkipEmptyParts);
    ids->clear();
    // The limit counts duplicates too, and is checked before any number is parsed. When a later
    // part is bad, `ids` keeps those before it ("1 x 3" leaves 1), so use the list only after
    // true.
    if (parts.size() > max)
        return false;
    for (const QString &p : parts) {
        bool good = false;
        const qint64 id = p.toLongLong(&good);
        if (!good || id <= 0)
            return false;
        *ids << id;
    }
    return true;
}

int pageSize(const DevServer::Request &r) {
    constexpr int kMaxPageSize = 100;
    bool good = false;
    const int count = requestParam(r, "count").toInt(&good);
    return good && count > 0 ? std::min(count, kMaxPageSize) : 20;
}

// Text that is no number, or is too large for an int, reads as 0 and is raised to page 1.
int pageNumber(const DevServer::Request &r) {
    // Far pages are empty pages, not an overflow of the offset.
    return std::clamp(requestParam(r, "page").toInt(), 1, 1000000);
}

QJsonObject pageObject(qint64 total, int count, int page, const char *arrayName, const QJsonArray &items) {
    // Rounds up: 41 rows at 20 a page give 60 / 20 = 3 pages, and no rows still give 1. `count`
    // must be above 0, as pageSize ensures.
    const int pageCount = int(std::max<qint64>(1, (total + count - 1) / count));
    return QJsonObject{{"total", QString::number(total)},
                       {"limit", QString::number(count)},
                       {"page", QString::number(page)},
                       {"page_count", QString::number(pageCount)},
                       {"page_next", QString::number(std::min(page + 1, pageCount))},
                       {"page_previous", QString::number(std::max(1, page - 1))},
                       {QLatin1String(arrayName), items}};
}

QString serverOrigin(const DevServer::Request &r) {
    QString host = r.header(QStringLiteral("Host"));
    // Only a plain host[:port] becomes part of an address the reply names.
    static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$"));
    if (!hostPattern.match(host).hasMatch())
        host = QStringLiteral("127.0.0.1");
    return QStringLiteral("http://") + host;
}

QString fromOrigin(const DevServer::Request &r, const QString &url) {
    static const QString fixtureOrigin = QStringLiteral("http://127.0.0.1:%1").arg(DevServer::kFixturePort);
    return url.startsWith(fixtureOrigin) ? serverOrigin(r) + url.mid(fixtureOrigin.size()) : url;
}

QString md5Hex(const QString &s) {
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex());
}

std::optional<DevServer::Reply> refusedPicture(const DevServer::FilePart *part, qint64 maxBytes, const QString &folder,
                                               bool gifToo) {
    if (!part || part->size <= 0)
        return apiError(116, QStringLiteral("缺少上传文件"));
    if (part->size > maxBytes)
        return apiError(513, QStringLiteral("内容太多"));
    QFile in(part->savedPath);
    // A file that cannot be opened leaves `head` empty, which matches no signature, so it is
    // answered as a wrong file type.
    const QByteArray head = in.open(QIODevice::ReadOnly) ? in.peek(16) : QByteArray();
    const bool picture = head.startsWith("\xff\xd8\xff") || head.startsWith("\x89PNG\r\n\x1a\n") ||
                         (gifToo && (head.startsWith("GIF87a") || head.startsWith("GIF89a")));
    if (!picture)
        return apiError(117, QStringLiteral("文件类型错误"));
    // Made only once the picture has passed, so a refused upload creates no folder.
    if (!QDir().mkpath(folder))
        return databaseError();
    return std::nullopt;
}

std::optional<DevServer::Reply> pictureFile(const QString &dir, const QString &relative) {
    // The only dot allowed is the one before the extension, so "../3.jpg" and "/3.jpg" both fail
    // and a name cannot lead out of `dir`.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_\\-]+(/[A-Za-z0-9_\\-]+)*\\.(jpg|png)$"));
    if (dir.isEmpty() || !safe.match(relative).hasMatch())
        return std::nullopt;
    return DevServer::fileReplyAt(dir + u'/' + relative, relative.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg");
}

// QFile::copy does not overwrite, so an existing `target` gives false; finishUpload removes its
// target first for this reason.
bool keepCopy(const QString &source, const QString &target) {
    // A copy takes its source's mode: a seed picture's 644 would be another user's to read.
    return QFile::copy(source, target) && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace sv::dev::api
