#include "LyricFileName.h"

#include "Crypto.h"

#include <QStringList>
#include <QUrl>

namespace lyric {

namespace {

// The query split at "&" into key-value pairs at "="; pieces without exactly one "=" are
// skipped, values are taken as they stand (a later key wins).
QString queryValue(const QString &query, const QString &key) {
    QString value;
    const QStringList parts = query.split(QLatin1Char('&'));
    for (const QString &part : parts) {
        if (part.count(QLatin1Char('=')) != 1)
            continue;
        const int eq = part.indexOf(QLatin1Char('='));
        if (part.left(eq) == key)
            value = part.mid(eq + 1);
    }
    return value;
}

}  // namespace

bool isPlainLyricFileName(const QString &name) {
    if (name.isEmpty() || name.size() > kMaxFileNameLength)
        return false;
    if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QString lyricFileName(const QString &url) {
    const QUrl u(url);
    // The last segment of the path as sent, then decoded: an escaped "/" stays inside the name
    // (and makes it a name we do not use).
    const QString path = u.path(QUrl::FullyEncoded);
    const QString last = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? last.mid(dot + 1) : QString();
    QString name;
    if (ext == QLatin1String("lrcx") || ext == QLatin1String("lrc"))
        name = last;
    else
        name = queryValue(u.query(QUrl::FullyEncoded), QStringLiteral("bzid")) + QLatin1String(".lrcx");
    if (isPlainLyricFileName(name))
        return name;
    // Keep the kind: a line-timed file stored as ".lrcx" would parse to empty lines.
    const QString kind = ext == QLatin1String("lrc") ? QStringLiteral(".lrc") : QStringLiteral(".lrcx");
    return fnd::md5Hex(url) + kind;
}

}  // namespace lyric
