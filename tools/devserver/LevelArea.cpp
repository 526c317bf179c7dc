/*
 * Answers a level badge request with a PNG, drawing a badge at its first request and serving later
 * ones from a map shared under a mutex.
 */
#include "LevelArea.h"

#include "ApiReplies.h"
#include "LevelBadge.h"

#include <QBuffer>
#include <QMutexLocker>
#include <QRegularExpression>

namespace sv::dev {

using namespace api;

void LevelArea::install(const Register &on) {
    on("content.level.levelimg", [this](const DevServer::Request &r, qint64) -> std::optional<DevServer::Reply> {
        return DevServer::fileReply(badge(requestParam(r, "lid").trimmed()), "image/png");
    });
}

QByteArray LevelArea::badge(const QString &lid) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    int level = -1;
    if (digits.match(lid).hasMatch()) {
        // Leading zeros pad the level they lead; anything longer than the limit is the limit.
        qsizetype first = 0;
        while (first < lid.size() - 1 && lid[first] == u'0')
            ++first;
        const QString number = lid.mid(first);
        // The length is tested first because a long number would overflow toInt: "007" gives 7,
        // "000" gives 0 and "1000" gives 999.
        level = number.size() > 3 ? kMaxLevel : std::min(number.toInt(), kMaxLevel);
    }
    // Held while drawing too, so a badge asked for twice at once is drawn once.
    QMutexLocker lock(&mutex_);
    const auto known = badges_.constFind(level);
    if (known != badges_.constEnd())
        return *known;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    levelBadge(level < 0 ? QString() : QString::number(level)).save(&buffer, "PNG");
    badges_.insert(level, png);
    return png;
}

}  // namespace sv::dev
