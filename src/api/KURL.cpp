/*
 * Turns one request's address, query, form fields and file parts into what is sent and what is
 * logged. The query takes two forms, a dictionary and a finished address, both built from the same
 * market, device and version values. File parts become an array of dictionaries, while the
 * diagnostic texts mask values by field name. Nothing is cached, so a change to a public field
 * shows in the next call.
 */
#include "KURL.h"

#include "BundleInfo.h"
#include "Crypto.h"
#include "DeviceIdentity.h"
#include "LogRedactor.h"

#include <QStringList>

namespace {
// Values of a parameter dictionary as text: text as it is, anything else by its description;
// null values are skipped.
QString asText(const fnd::Value &v) { return v.isString() ? v.toString() : v.description(); }
}  // namespace

QString KURL::getADID() { return QString(); }

QString KURL::market() {
    QString m = fnd::BundleInfo::market();
    return m.isEmpty() ? QStringLiteral("app_store") : m;
}

QString KURL::versionParameter() { return QStringLiteral("ios_") + fnd::BundleInfo::bundleVersion(); }

fnd::Value KURL::fullGetParameter() const {
    fnd::Value out = fnd::Value::dictionary();
    out.set("market", market());
    out.set("duid", DeviceIdentity::uniqueDeviceIdentifier());
    QString adid = getADID();
    if (!adid.isEmpty())
        out.set("adid", adid);
    out.set("os", QStringLiteral("ios"));
    out.set("ver", versionParameter());
    // Own parameters are set after the common ones, so an own "os" replaces "ios". A null value is
    // skipped and leaves the common entry standing.
    for (const auto &e : getParameter.entries())
        if (!e.second.isNull())
            out.set(e.first, asText(e.second));
    return out;
}

QString KURL::urlEncode() const {
    QString common = QStringLiteral("market=") + market() + QStringLiteral("&duid=") +
                     DeviceIdentity::uniqueDeviceIdentifier() + QStringLiteral("&os=ios&ver=") +
                     fnd::escapeURLArgument(versionParameter());
    QString adid = getADID();
    if (!adid.isEmpty())
        common += QStringLiteral("&adid=") + adid;
    // A base address that already has a query is extended: "a?x=1" continues with "&", plain "a"
    // with "?".
    const QString sep = baseURL.contains('?') ? QStringLiteral("&") : QStringLiteral("?");
    QStringList pairs;
    // Dictionary keys are kept sorted, so entries() is already in ascending order.
    for (const auto &e : getParameter.entries()) {
        if (e.second.isNull())
            continue;
        pairs << fnd::escapeURLArgument(e.first) + '=' + fnd::escapeURLArgument(asText(e.second));
    }
    if (!pairs.isEmpty()) {
        // Own pairs come first, giving "a?k=v&market=...". For type 3 the result ends after the
        // own pairs.
        QString url = baseURL + sep + pairs.join('&');
        if (type != Plain)
            url += '&' + common;
        return url;
    }
    return type == Plain ? baseURL : baseURL + sep + common;
}

QString KURL::postToString() const {
    QString out = QStringLiteral("(\n");
    for (const auto &e : postParameter.entries()) {
        QString value;
        // Keeps large binary fields out of the listing: 257 bytes give the placeholder, 256 go on
        // to the checks below.
        if (e.second.isData() && e.second.toData().size() > 256)
            value = QStringLiteral("NSData(>0x100)");
        else if (LogRedactor::isSecretName(e.first))
            value = QStringLiteral("***");
        else
            value = asText(e.second);
        out += QStringLiteral("\t%1:%2\n").arg(e.first, value);
    }
    return out + ')';
}

QString KURL::description() const {
    QStringList names;
    for (const auto &p : postBinaryParamter)
        names << p.first;
    return QStringLiteral("KURL: %1, get: %2, post: %3, binary (%4)")
        .arg(baseURL, LogRedactor::redactDictionary(getParameter).description(), postToString(), names.join(", "));
}

fnd::Value KURL::filePartsValue() const {
    fnd::ValueArray files;
    // The map iterates in name order, so the parts come out sorted by name, not in the order they
    // were added.
    for (const auto &[name, part] : postBinaryParamter) {
        fnd::Value f = fnd::Value::dictionary();
        f.set("key", name);
        if (!part.content_type.isNull())
            f.set("mime", part.content_type);
        f.set("filename", part.file_name.isNull() ? QStringLiteral("file") : part.file_name);
        // A path wins over bytes when both are set. The test is for null, so an empty but non-null
        // path still counts as a path.
        if (!part.file_path.isNull())
            f.set("data", part.file_path);
        else
            f.set("data", fnd::Value(part.data));
        // Without both keys the part stands for the whole file; a range of length 0 counts as no
        // range.
        if (part.hasRange()) {
            f.set("location", fnd::Value(qint64(part.range.location)));
            f.set("length", fnd::Value(qint64(part.range.length)));
        }
        files.push_back(f);
    }
    return fnd::Value(std::move(files));
}
