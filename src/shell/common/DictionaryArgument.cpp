/*
 * Serialises a dictionary into URL argument text and resolves that text against a base URL.
 */
#include "DictionaryArgument.h"

#include "Crypto.h"
#include "Value.h"

#include <QStringList>
#include <QUrl>

namespace argument {

QString paramString(const fnd::Value &dict) {
    QStringList pairs;
    // Escaping each half before joining keeps an "&" inside a value from splitting its pair.
    for (const fnd::ValueEntry &entry : dict.entries())
        pairs.append(fnd::escapeURLArgument(entry.first) + u'=' +
                     fnd::escapeURLArgument(entry.second.description()));
    return pairs.join(u'&');
}

QUrl urlWithDomain(const fnd::Value &dict, const QString &domain) {
    return QUrl(domain).resolved(QUrl(paramString(dict)));
}

}  // namespace argument
