/*
 * Marks an error as set when it is constructed with values, and formats it for logs; a missing
 * display text prints as "(null)".
 */
#include "RequestError.h"

RequestError::RequestError(const QString &domain, int code, const QString &description)
    : valid_(true), domain_(domain), code_(code), description_(description) {}

QString RequestError::description() const {
    if (!valid_)
        return QStringLiteral("(null)");
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
        .arg(domain_)
        .arg(code_)
        .arg(description_.isNull() ? QStringLiteral("(null)") : description_);
}
