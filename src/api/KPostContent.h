#pragma once
// One file part of a multipart request: a file on disk (optionally only a byte range of it) or
// bytes in memory, with the announced file name and content type.

#include <QByteArray>
#include <QString>

#include <cstdint>

class KPostContent {
public:
    // The "no location" marker of a range: the part is sent whole.
    static constexpr std::uint32_t kNotFound = 2147483647u;

    struct Range {
        std::uint32_t location = kNotFound;
        std::uint32_t length = 0;
    };

    KPostContent() = default;

    QString content_type;                      // none by default
    QString file_name = QStringLiteral("kfile");
    QString file_path;                         // none by default
    QByteArray data;                           // none by default
    Range range;

    // True when the part sends only `range` of its file.
    bool hasRange() const { return range.location != kNotFound && range.length != 0; }

    // "%@ Content-Type:%@, File-Path:%@, File-Name:%@ %@, Range %@"
    QString description() const;
};
