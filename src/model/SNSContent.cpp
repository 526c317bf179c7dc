/*
 * Holds the share settings as one dictionary: the constructor loads it from the session's stored
 * plist or, when there is none, from the bundled copy, and a refresh that ends with a usable reply
 * replaces it in memory and on disk. Lookups read just the dictionary in memory, so they answer at
 * once. Template filling does not touch it and works on the text and values passed in.
 */
#include "SNSContent.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "Files.h"
#include "ModelSupport.h"
#include "Paths.h"

#include <QRegularExpression>

SNSContent::SNSContent(QObject *parent) : RequestObj(parent) {
    QString path = storedPath();
    if (!fnd::files::exists(path))
        path = fnd::paths::bundleFile(QStringLiteral("sns.plist"));
    // Anything that is not a dictionary becomes an empty one, so refresh() and the lookups can
    // rely on the type.
    const fnd::Value d = fnd::Value::fromPlist(fnd::files::readAll(path));
    snsObjDict = d.isDictionary() ? d : fnd::Value::dictionary();
}

QString SNSContent::storedPath() { return ModelSupport::sessionRootFile(QStringLiteral("sns.plist")); }

void SNSContent::refresh() {
    fnd::Value addition;
    if (snsObjDict.contains(QStringLiteral("tag"))) {
        addition = fnd::Value::dictionary();
        addition.set("tag", snsObjDict.value(QStringLiteral("tag")));
    }
    doAPI(QStringLiteral("content.common.third"), addition);
}

bool SNSContent::afterRequest(int status) {
    if (status == 3) {
        const fnd::Value reply = BaseAPI::decodeReply(requestResultString());
        const fnd::Value result = reply.dictionaryForKey(QStringLiteral("result"));
        if (result.isDictionary() && !reply.contains(QStringLiteral("error"))) {
            snsObjDict = result;
            if (!fnd::files::writeAtomically(storedPath(), result.toPlist()))
                apiLog(QStringLiteral("SNSContent: sns.plist not written"));
        }
    }
    // The base class sees each status, also after a failed write; memory then holds newer settings
    // than the file.
    return RequestObj::afterRequest(status);
}

fnd::Value SNSContent::valueForKeyPath(const QString &keyPath) const {
    const fnd::Value v = snsObjDict.valueForKeyPath(keyPath);
    if (!v.isNull())
        return v;
    // For "weixin.room.title" the last component is "title", so the fallback key is
    // "default_title".
    const QString last = keyPath.section(QLatin1Char('.'), -1);
    return snsObjDict.value(QStringLiteral("default_%1").arg(last));
}

QString SNSContent::fillTemplate(const QString &text, const QHash<QString, QString> &values) {
    static const QRegularExpression marker(QStringLiteral("<([A-Za-z_][A-Za-z0-9_]*)>"));
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // With "name" set to "<rank>", "Hi <name>!" copies "Hi ", appends "<rank>" unread, moves
    // `from` to 9 and ends with "!".
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += values.value(m.captured(1));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}
