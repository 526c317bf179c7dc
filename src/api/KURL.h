#pragma once
// One built request: the base address, its own query parameters, the form fields, the file parts
// and its kind (0 a request to send, 2 a static URL that is answered instead of sent, 3 a plain
// URL that gets no common parameters).

#include "KPostContent.h"
#include "Value.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class KURL {
public:
    enum Type { Request = 0, Static = 2, Plain = 3 };

    KURL() = default;
    explicit KURL(const QString &baseURL) : baseURL(baseURL) {}

    QString baseURL;
    fnd::Value getParameter = fnd::Value::dictionary();    // own query parameters, text to text
    fnd::Value postParameter = fnd::Value::dictionary();   // form fields
    std::map<QString, KPostContent> postBinaryParamter;    // part name -> file part
    int type = Request;

    // The query parameters sent: "market", "duid", "adid" (when known), "os", "ver", then the
    // own parameters (an own parameter replaces a common one of the same name). Values as text.
    fnd::Value fullGetParameter() const;
    // The complete address with its query: own parameters sorted and escaped, then the common
    // part (unless the type is 3).
    QString urlEncode() const;
    // Diagnostic listing of the form fields (secrets masked).
    QString postToString() const;
    QString description() const;
    // The file parts as the HTTP client takes them: {key, mime, filename ("file" when unnamed),
    // data (a path or the bytes), location and length for a byte range}.
    fnd::Value filePartsValue() const;

    // The advertising identifier hash; there is none on this platform, so always empty.
    static QString getADID();
    // The distribution channel sent as "market" ("app_store" when the bundle has none).
    static QString market();
    // "ios_" + the bundle version.
    static QString versionParameter();
};

using KURLPtr = std::shared_ptr<KURL>;
using KURLList = std::vector<KURLPtr>;
