/*
 * Turns names and addresses into plain local file names, replacing an unsuitable one by its MD5
 * hex.
 */
#include "LocalFileName.h"

#include "Crypto.h"

#include <QUrl>

bool LocalFileName::isPlain(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() == 0)
            return false;
    return true;
}

QString LocalFileName::safe(const QString &name, const QString &extension) {
    if (isPlain(name))
        return name;
    QString digest = fnd::md5Hex(name);
    if (!extension.isEmpty() && isPlain(extension) && !extension.contains(u'.'))
        digest += u'.' + extension;
    return digest;
}

QString LocalFileName::fromAddress(const QString &address) {
    QString path = address;
    const QUrl url(address);
    // The path stays encoded until it has been split, so only real slashes separate components.
    // "a%2Fb.mp3" is decoded afterwards to "a/b.mp3", rejected, and becomes a digest ending in
    // ".mp3".
    if (url.isValid() && !url.scheme().isEmpty())
        path = url.path(QUrl::FullyEncoded);
    else {
        const int q = path.indexOf(u'?');
        if (q >= 0)
            path.truncate(q);
    }
    const int slash = path.lastIndexOf(u'/');
    const QString last = slash >= 0 ? path.mid(slash + 1) : path;
    const QString decoded = QUrl::fromPercentEncoding(last.toUtf8());
    // Keep the extension of a rejected name when it is itself plain.
    QString ext;
    const int dot = decoded.lastIndexOf(u'.');
    // A leading dot does not start an extension, and one longer than eight characters is dropped.
    if (dot > 0)
        ext = decoded.mid(dot + 1);
    return safe(decoded, ext.size() <= 8 ? ext : QString());
}
