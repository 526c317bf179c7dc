/*
 * Moves one item between its fields and two dictionary forms. The cache form is written by toDict
 * and read back by fromDict; the list-reply form is only read, by fromReplyItem, and names the
 * times differently. The address and the room id are computed from the fields on each call, so
 * they follow later changes.
 */
#include "RadioItem.h"

#include <QRegularExpression>

bool RadioItem::isSupport() const { return (dataType >= 1 && dataType <= 17) || (dataType >= 101 && dataType <= 107); }

QString RadioItem::fullPath() const { return keywords.isNull() ? url : url + keywords; }

QUrl RadioItem::fullURL() const { return QUrl(fullPath()); }

QString RadioItem::roomId() const {
    // Surrounding spaces are trimmed before the match: " 1234 " gives "1234", while "12a" or a run
    // of 20 digits gives an empty string.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
    const QString id = extra.QVMStringForKey(QStringLiteral("roomid")).trimmed();
    return digits.match(id).hasMatch() ? id : QString();
}

// Times lose their fraction here (12.7 is stored as 12). `extra` and `appendParams` are not part
// of the cache form, so fromDict leaves them as they were.
fnd::Value RadioItem::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("uid", uid());
    d.setString(url.isNull() ? fnd::Value() : fnd::Value(url), QStringLiteral("url"));
    d.setString(title.isNull() ? fnd::Value() : fnd::Value(title), QStringLiteral("title"));
    d.setString(keywords.isNull() ? fnd::Value() : fnd::Value(keywords), QStringLiteral("keywords"));
    d.setString(image.isNull() ? fnd::Value() : fnd::Value(image), QStringLiteral("image"));
    d.setInteger(dataType, QStringLiteral("data_type"));
    d.setInteger(accessType, QStringLiteral("access_type"));
    d.setInteger(viewType, QStringLiteral("view_type"));
    d.setInteger(qint64(startTime), QStringLiteral("start_time"));
    d.setInteger(qint64(endTime), QStringLiteral("end_time"));
    d.setInteger(qint64(lastTime), QStringLiteral("last_time"));
    return d;
}

void RadioItem::fromDict(const fnd::Value &d) {
    url = d.QVMStringForKey("url");
    title = d.QVMStringForKey("title");
    keywords = d.QVMStringForKey("keywords");
    image = d.QVMStringForKey("image");
    dataType = int(d.integerForKey("data_type"));
    accessType = int(d.integerForKey("access_type"));
    viewType = int(d.integerForKey("view_type"));
    startTime = double(d.integerForKey("start_time"));
    endTime = double(d.integerForKey("end_time"));
    lastTime = double(d.integerForKey("last_time"));
}

void RadioItem::fromReplyItem(const fnd::Value &e) {
    url = e.QVMStringForKey("url");
    title = e.QVMStringForKey("title");
    keywords = e.QVMStringForKey("keywords");
    image = e.QVMStringForKey("image");
    dataType = int(e.integerForKey("data_type"));
    accessType = int(e.integerForKey("access_type"));
    viewType = int(e.integerForKey("view_type"));
    startTime = double(e.integerForKey("starttime"));
    endTime = double(e.integerForKey("endtime"));
    lastTime = double(e.integerForKey("duration"));
    // An absent or empty "append_param" keeps the parameters already held instead of clearing
    // them.
    const fnd::Value params = e.arrayForKey(QStringLiteral("append_param"));
    if (params.count() > 0)
        appendParams = e.stringArrayForKey(QStringLiteral("append_param"));
}
