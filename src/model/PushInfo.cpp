/*
 * Reads the "data" object inside "aps" of a notification payload into the inherited item fields,
 * after clearing whatever an earlier payload left.
 */
#include "PushInfo.h"

#include "ApiLog.h"

void PushInfo::initWithDictionary(const fnd::Value &payload) {
    *this = PushInfo();
    const fnd::Value aps = payload.dictionaryForKey(QStringLiteral("aps"));
    const fnd::Value data = aps.dictionaryForKey(QStringLiteral("data"));
    if (!data.isDictionary()) {
        // A dictionary with no "aps" gives the empty item silently; a non-dictionary, or an "aps"
        // without "data", is logged too.
        if (!payload.isDictionary() || payload.contains(QStringLiteral("aps")))
            apiLog(QStringLiteral("PushInfo: payload without a data object dropped"));
        return;
    }
    title = data.QVMStringForKey("title");
    url = data.QVMStringForKey("url");
    image = data.QVMStringForKey("image");
    accessType = int(data.integerForKey("access_type"));
    dataType = int(data.integerForKey("data_type"));
    viewType = int(data.integerForKey("view_type"));
    extra = data.dictionaryForKey(QStringLiteral("extra"));
    if (!isSupport() && dataType != 0)
        apiLog(QStringLiteral("PushInfo: unknown data type %1").arg(dataType));
}
