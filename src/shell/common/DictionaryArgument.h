#pragma once
// A dictionary as URL arguments.

#include <QString>

class QUrl;

namespace fnd {
class Value;
}

namespace argument {

// "key=value" per entry in the dictionary's order, joined by "&"; the key and the value's
// description are each escaped as a URL argument ("a b&c" -> "a%20b%26c"). Empty for an empty
// dictionary or a value that is not one.
QString paramString(const fnd::Value &dict);
// paramString resolved against the domain's URL.
QUrl urlWithDomain(const fnd::Value &dict, const QString &domain);

}  // namespace argument
