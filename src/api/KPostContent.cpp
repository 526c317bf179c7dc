/*
 * Formats a file part as one diagnostic line; a default part reads "File-Name:kfile have not data,
 * Range {2147483647, 0}", with "(null)" for its type and path.
 */
#include "KPostContent.h"

namespace {
QString orNull(const QString &s) { return s.isNull() ? QStringLiteral("(null)") : s; }
}  // namespace

QString KPostContent::description() const {
    return QStringLiteral("KPostContent Content-Type:%1, File-Path:%2, File-Name:%3 %4, Range {%5, %6}")
        .arg(orNull(content_type), orNull(file_path), orNull(file_name),
             data.isNull() ? QStringLiteral("have not data") : QStringLiteral("have data"))
        .arg(range.location)
        .arg(range.length);
}
